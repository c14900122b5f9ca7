// The settings frame processing reads, captured on the GUI thread for the worker's snapshot.
#pragma once

struct Frame_Settings {};

// Reads the settings globals and controls that frame processing needs (GUI thread).
Frame_Settings Capture_Frame_Settings();
