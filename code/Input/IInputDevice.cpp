#include "Input/IInputDevice.h"

namespace korvane::input
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.input.IInputDevice", IInputDevice, Object)

}
