/*
 * One counter serves the steps of all threads, so nested steps need no flag.
 */
#include "Framework/Launch/LongStep.h"

namespace palisar
{
namespace
{

constinit korvane::ScopeCounter s_longSteps;

}

LongStep::LongStep()
	: Scope(s_longSteps)
{
}

bool isInLongStep()
{
	return s_longSteps.count() > 0;
}

}
