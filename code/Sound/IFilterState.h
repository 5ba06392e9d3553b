#pragma once

#include "Core/Object.h"

namespace korvane::sound
{

//! A filter's history or buffers for one use of it (one channel, one grain cursor).
class IFilterState : public Object
{
};

}
