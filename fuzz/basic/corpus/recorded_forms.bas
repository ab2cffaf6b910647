'#Reference {6E73CA05-CE63-11CF-B59C-0000929132CE}#1.0#0#C:\\Program Files\\Vennora\\RQV32.tlb#Vennora 5.0 Type Library
Option Explicit
Function FlagOn(flag As Long)
  FlagOn = flag Or FLAG_SET_BIT ' Use to set option flag bits on, leaving others unchanged
End Function
Function FlagOff(flag As Long)
  FlagOff = flag Or FLAG_CLEAR_BIT ' Use to set option flag bits off, leaving others unchanged
End Function
Sub Main
ActiveDocument.CurrentDataItem.Interpolate3DMesh(0, 1, 2, 3, 4, 5, -1.500000, 1.500000, 0.000000, 2.250000, 10, 20, 0.100000)
Dim ColumnsPicked()
Redim ColumnsPicked(3)
ColumnsPicked(0) = 0
ColumnsPicked(1) = 0
ColumnsPicked(2) = 31999999
ColumnsPicked(3) = 31999999
Dim ColumnsTitles()
Redim ColumnsTitles(1)
ColumnsTitles(0) = "x"
ColumnsTitles(1) = "y"
ActiveDocument.CurrentPageItem.CreateWizardGraph("Scatter Plot", "Simple Scatter", "XY Pair", ColumnsPicked, ColumnsTitles, "Standard Deviation", "Degrees", "a""b", 0.000000, 360.000000, "Graph 1", "", False)
ActiveDocument.CurrentPageItem.CreateWizardGraph("A", "B", "C", ColumnsPicked, ColumnsTitles, "D", "E", "F", 1.000000, 2.000000)
ActiveDocument.NotebookItems.Item(2).Name
Notebooks("My ""Book"".KNB").Activate
Notebooks(2).Activate
Notebooks("b.KNB").NotebookItems("Data 1").Open
ActiveDocument.NotebookItems("Data 1").IsCurrentBrowserEntry = True
Dim Name1
Name1 = "x""y"
Dim Count
Count = 7
Dim CurItem As Object
Set CurItem = ActiveDocument.CurrentItem
Dim Names()
Redim Names(0)
Names(0) = "a""b"
Dim Points()
Redim Points(3)
Points(3) = -1000
Redim Points(9, 2)
Points(1, 2) = 42
Dim Grid()
Redim Grid(1, 2)
Grid(1, 2) = Chr(10)
Grid(0, 1) = 42
Grid(1, 2) = "tab" & Chr(9) & "and" & Chr(13) & Chr(10)
ActiveDocument.Save
ActiveDocument.CurrentDataItem.DataTable.Cell(0, 0) = 0.25
ActiveDocument.CurrentDataItem.DataTable.Cell(0, 1) = -0.0
ActiveDocument.CurrentDataItem.DataTable.Cell(0, 2) = 1e+300
ActiveDocument.CurrentItem.Close(True)
ActiveDocument.CurrentItem.InsertionMode = True
ActiveDocument.CurrentItem.Undo
ActiveDocument.CurrentItem.Redo
ActiveDocument.CurrentItem.SelectAll
ActiveDocument.CurrentDataItem.Open
ActiveDocument.CurrentPageItem.Open
ActiveDocument.NotebookItems(0).Undo
ActiveDocument.NotebookItems("Section 1").Open
ActiveDocument.CurrentItem.Import("C:\data\in.txt", 0, 0, -1, -1, -1, -1, "Text")
ActiveDocument.NotebookItems(0).Export("C:\data\out.txt", "Text")
ActiveDocument.CurrentBrowserItem.Name = "Renamed"
If ActiveDocument.CurrentBrowserItem.ItemType = CT_TRANSFORM Then ActiveDocument.CurrentBrowserItem.Open
ActiveDocument.CurrentPageItem.GraphPages(0).Height = 8500
ActiveDocument.CurrentPageItem.SetCurrentObjectAttribute(265, FlagOn(&H10))
ActiveDocument.CurrentPageItem.SetCurrentObjectAttribute(265, FlagOff(&H10))
ActiveDocument.CurrentPageItem.SetObjectColor &H00ff00ff&
ActiveDocument.CurrentDataItem.InsertCells 0, 0, 2, 3, InsertDown
ActiveDocument.CurrentDataItem.DeleteCells 0, 0, 2, 3, DeleteUp
Dim ActiveDoc As Object
Set ActiveDoc = ActiveDocument
Notebooks.Open "C:\Program Files\Vennora\Fit Library.JNB", "JNB"
Dim FitFile As Object
Set FitFile = Notebooks("C:\Program Files\Vennora\Fit Library.JNB")
ActiveDoc.Activate
CurItem.IsCurrentItem = True
Dim FitObject As Object
Set FitObject = FitFile.NotebookItems("Linear")
FitObject.Open
FitObject.DatasetType = CF_XYPAIR
FitObject.Variable("x") = "col(1)"
FitObject.Variable("y") = "col(2)"
FitObject.Run
FitObject.OutputReport = True
FitObject.OutputEquation = False
FitObject.ResidualsColumn = -1
FitObject.PredictedColumn = -2
FitObject.ParametersColumn = 5
FitObject.OutputGraph = True
FitObject.OutputAddPlot = False
FitObject.ExtendFitToAxes = False
FitObject.AddPlotGraphIndex = 0
FitObject.XColumn = 0
FitObject.YColumn = 1
FitObject.ZColumn = -2
FitObject.Finish
Dim PlotEquation As Object
Set PlotEquation = ActiveDocument.CurrentPageItem.PlotEquation
PlotEquation.Function = "f=y0+a*x"
PlotEquation.Run
Dim QuickTransform As Object
Set QuickTransform = ActiveDocument.NotebookItems.Add(CT_TRANSFORM)
QuickTransform.Open
QuickTransform.Text = "col(2)=sin(col(1))"
QuickTransform.TrigUnit = 1
QuickTransform.Execute
QuickTransform.Close False
Dim Transform As Object
Set Transform = ActiveDocument.NotebookItems.Add(CT_TRANSFORM)
Dim Selection()
Redim Selection(1)
Selection(0) = 4
Selection(1) = 9
ActiveDocument.CurrentItem.SelectionExtent = Selection
ActiveDocument.CurrentItem.Paste
ActiveDocument.CurrentItem.Copy
ActiveDocument.CurrentItem.Cut
ActiveDocument.CurrentItem.Clear
ActiveDocument.CurrentItem.BoldFont(True)
ActiveDocument.CurrentItem.ItalicFont(True)
ActiveDocument.CurrentItem.UnderlineFont(True)
ActiveDocument.CurrentItem.Export("C:\report.rtf", "RTF")
Dim CurrentDate
CurrentDate = ActiveDocument.CurrentDateString("M/d/yy")
ActiveDocument.CurrentItem.SelectedText = CurrentDate
ActiveDocument.CurrentItem.Paste("Rich Text Format")
ActiveDocument.CurrentItem.Paste(49161)
ActiveDocument.CurrentItem.Print
ActiveDocument.NotebookItems("Macro1").Close True
Notebooks("C:\Notebooks\b.JNB").NotebookItems("Macro1").Print
Dim Smoother As Object
Set Smoother = ActiveDocument.CurrentDataItem.CreateSmoother
Section 5
End Sub