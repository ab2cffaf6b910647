#!/usr/bin/python3
"""Drives a running Vennora through the D-Bus session bus.

Opens a notebook (or takes the active one, or makes one), adds a worksheet
named "From Python", writes a column of numbers with a title and saves the
notebook under a new name.

    vennora /Automation &          # a copy that waits for clients
    examples/dbus/fill_column.py out.KNB [notebook.KNB]

Every automation member is a D-Bus method of the interface
org.vennora.Vennora.Object; "Set" and a property's name assigns it; objects
come back as object paths. A dictionary as the last argument names
arguments (table.GetData(0, 0, {"Right": 0, "Bottom": 9})); Invoke(member,
[arguments], {named}) answers the result and the arguments as the member
left them (table.Invoke("GetMaxUsedSize", [0, 0], {})). An object stays held
for this client until it calls Release on it or leaves the bus.
"""
import sys

import dbus

SERVICE = "org.vennora.Vennora"
INTERFACE = "org.vennora.Vennora.Object"


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    output = argv[1]
    bus = dbus.SessionBus()

    def obj(path):
        return dbus.Interface(bus.get_object(SERVICE, path), INTERFACE)

    app = obj("/org/vennora/Vennora/Application")
    notebooks = obj(app.Notebooks())
    if len(argv) == 3:
        book = notebooks.Open(argv[2])
    else:
        book = app.ActiveDocument()
        if not isinstance(book, dbus.ObjectPath):  # Nothing: no active notebook
            book = notebooks.Add()
    book = obj(book)
    items = obj(book.NotebookItems())
    sheet = obj(items.Add(1))
    sheet.SetName("From Python")
    table = obj(sheet.DataTable())
    # GetData and PutData count columns first: one column of ten rows.
    table.PutData([[x * 0.5 for x in range(10)]], 0, 0)
    table.SetColumnTitle(0, "halves")
    book.SaveAs(output)
    print("saved", output)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except dbus.DBusException as error:
        print("vennora:", error.get_dbus_message(), file=sys.stderr)
        sys.exit(1)
