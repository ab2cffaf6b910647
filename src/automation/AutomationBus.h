// The automation objects on the user's D-Bus session bus.
//
// The program takes the name "org.vennora.Vennora" and offers the
// Application object at /org/vennora/Vennora/Application. Every object has
// the interface "org.vennora.Vennora.Object", whose methods are its members:
//   - a method or property get is the member's name, with its arguments in
//     order (any D-Bus type that fits: numbers, booleans, texts, arrays for
//     array arguments, an object path for an object);
//   - a property put is "Set" followed by the member's name, with the value;
//   - a dictionary of texts to values as the last argument gives named
//     arguments (the member's argument names, without regard to case);
//   - "Invoke" (s member, av arguments, a{sv} named) calls the member with
//     its arguments by reference and answers (v result, av arguments): the
//     arguments as the member left them, for members that write into the
//     caller's variables (GetMaxUsedSize...);
//   - "Release" drops the client's hold on an object it got; an object goes
//     when every client it was handed to released it or left the bus.
// A call answers one variant: numbers, booleans and texts as they are, an
// object as its object path (held for the client until Release, until the
// client leaves the bus, or to the end),
// a one-dimensional array as "av", a two-dimensional one as "aav" (the first
// index outermost, as GetData and PutData count columns), a collection's
// _NewEnum as the array of its items, and Empty or Nothing as an empty "av".
// Failures come back as the D-Bus error "org.vennora.Vennora.Error" with the
// member's text.
//
// Calls run on the program's one thread between its messages, never inside
// another call; only the user's own session bus is used.
#pragma once

#include <cstddef>
#include <string>

// Connects to the session bus and offers the objects; false (with the
// reason) when there is no session bus or another copy has the name.
bool AutomationBusStart(std::string* reason = nullptr);
// Drops the name and every object held for clients.
void AutomationBusStop();
bool AutomationBusActive();
// Answers the calls that arrived, without waiting (a timer calls this once
// the bus is started). Nothing happens while a call is being answered.
void AutomationBusProcess();
// How many objects are held for clients.
size_t AutomationBusHeldObjects();
// The connection's file descriptor (-1 without one), for a caller that waits
// on it.
int AutomationBusFd();
