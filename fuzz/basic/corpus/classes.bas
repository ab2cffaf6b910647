Class Shape
  Private w As Double, h As Double
  Public Name As String
  Sub Class_Initialize()
    w = 1: h = 2
  End Sub
  Property Get Area() As Double
    Area = w * h
  End Property
  Property Let Width(ByVal v As Double)
    w = v
  End Property
  Function Scaled(ByVal k As Double) As Shape
    Set Scaled = New Shape
    Scaled.Width = w * k
  End Function
End Class
Sub Main
  Dim s As New Shape
  s.Width = 3
  Debug.Print s.Area; s.Scaled(2).Area; TypeName(Me)
End Sub
