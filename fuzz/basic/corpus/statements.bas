Sub Main()
  Dim a(1 To 3) As Long, i
  For i = 1 To 3: a(i) = i ^ 2: Next i
  Select Case a(2)
    Case 1 To 3, Is > 8: Debug.Print "x"
    Case Else
  End Select
  On Error Resume Next
  If a(1) Then x = "a" & _
    "b" Else x = Format(Now, "yyyy")
End Sub
