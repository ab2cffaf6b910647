' A batch job: a new notebook with a worksheet of the numbers 1 to 20, their
' squares and, computed by a transform, their square roots and a running sum;
' saved as squares.KNB in the current folder.
Sub Main
  Dim book As Object, sheet As Object, table As Object, transform As Object
  Set book = Notebooks.Add
  Set sheet = book.NotebookItems.Add(1)
  sheet.Name = "Squares"
  Set table = sheet.DataTable

  ' Column titles, then the numbers: element (column, row).
  table.ColumnTitle(0) = "n"
  table.ColumnTitle(1) = "n squared"
  table.ColumnTitle(2) = "square root"
  table.ColumnTitle(3) = "running sum"
  Dim values(0 To 1, 0 To 19) As Variant
  Dim i As Integer
  For i = 0 To 19
    values(0, i) = i + 1
    values(1, i) = (i + 1) ^ 2
  Next i
  table.PutData values, 0, 0

  ' A transform over the active worksheet.
  Set transform = book.NotebookItems.Add(9)
  transform.Open
  transform.Text = "col(3) = sqrt(col(2))" & Chr(13) & Chr(10) & "col(4) = sum(col(1))"
  transform.Execute
  transform.Close False

  book.SaveAs "squares.KNB"
  book.Close False
End Sub
