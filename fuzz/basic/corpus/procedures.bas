Function F(Optional ByVal n As Integer = -1, ParamArray r())
  F = n Mod 3 \ 2 Xor Not n Like "[!a-c]*"
End Function
Property Let P(v)
End Property
