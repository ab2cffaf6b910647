// Start-up of smoothing: the worksheet's and the graph page's Smooth 2D Data
// and Smooth 3D Data commands and the finish of a smoothing guru.
#pragma once

void InstallSmoothing();
