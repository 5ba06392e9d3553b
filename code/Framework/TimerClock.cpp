/*
 * Implements the runtime type record for the timer-based clock.
 */
#include "Framework/TimerClock.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.TimerClock", TimerClock, IClock)

}
