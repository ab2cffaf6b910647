Private Enum Shade
  Light
  Dark = 5
End Enum
Type Point
  X As Double
  Name As String
End Type
Type Pair
  A As Point
End Type
Sub Main()
  Dim p As Point, q As Pair, a(3) As Long
  p.X = 1: q.A = p
  Bump a(2)
  GoSub inner
  Open "x" For Random As #1 Len = 8
  Put #1, 2, p.X
  Get #1, , p.X
  Seek #1, 1
  Debug.Print Seek(1)
  Exit Sub
inner:
  Return
End Sub
Sub Bump(ByRef n As Long)
  n = n + 1
End Sub
