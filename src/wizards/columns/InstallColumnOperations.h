// Start-up of the column operations: the worksheet views' Add Axis, t-test,
// paired t-test, Normalize Ternary Data and Interpolate 3D Mesh commands, and
// what finishing their gurus does.
#pragma once

void InstallColumnOperations();
