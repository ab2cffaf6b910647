// The application's side of Excel worksheets: the workbook server, the item
// kind, the Excel windows' template and what the Excel view asks of the
// main frame.
#pragma once

class KNotebookApp;

// Registers the workbook server and the Excel item kind; once the templates
// exist, gives the item its template and the views their main-frame hooks.
void RegisterExcelWorksheets();
void InstallExcelWindowHooks(KNotebookApp* app);
