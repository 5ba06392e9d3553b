#include "Framework/Launch/LongStep.h"

#include <atomic>
#include <cstdint>

namespace palisar
{
namespace
{

std::atomic<int32_t> s_longSteps{ 0 };

}

LongStep::LongStep()
{
	s_longSteps.fetch_add(1);
}

LongStep::~LongStep()
{
	s_longSteps.fetch_sub(1);
}

bool isInLongStep()
{
	return s_longSteps.load() > 0;
}

}
