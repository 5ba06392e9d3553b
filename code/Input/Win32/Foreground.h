#pragma once

namespace korvane::input
{

//! Whether the active window belongs to this process; pads, keyboard and mouse are read only then.
bool isApplicationForeground();

}
