#pragma once

#include "Core/Misc/ScopeCounter.h"

namespace palisar
{

/*! Marks, from construction to destruction, a step of the main thread that can take long and then
 * goes on by itself to the update loop's next message pump: the application being made, a screen
 * being changed, applied settings taking effect. A quit asked meanwhile is seen only once the step
 * is over; the watcher that ends a program which does not end in time (TerminateRequest) gives it
 * longer then, as it does a store under way. Steps may nest.
 */
class LongStep : public korvane::ScopeCounter::Scope
{
public:
	LongStep();
};

//! Whether a LongStep exists, in any thread.
bool isInLongStep();

}
