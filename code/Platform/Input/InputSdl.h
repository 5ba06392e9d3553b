#pragma once

// Private to the input layer: the SDL joystick subsystem, started once.

namespace korvane::platforminput
{

// Starts SDL's game controller subsystem on first use; false when it cannot start.
bool ensureJoysticks();

}
