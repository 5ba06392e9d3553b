#include "Input/IInputDriver.h"

namespace korvane::input
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.input.IInputDriver", IInputDriver, Object)

}
