#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::flash
{

class ActionFrame;

/*! The interpreter: runs one frame's code to its end. Re-entrant.
 *
 * Besides the actions it runs, an interpreter may bound the work a script does in other ways:
 * text it builds and elements it moves are charged to the execution in progress, and the player
 * opens one budget per movie frame that every execution of that frame shares. The defaults bound
 * nothing.
 */
class IActionVM : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void execute(ActionFrame* frame) = 0;

	//! Every execution until endBudget shares one budget, instead of each outermost one having its own.
	virtual void beginBudget();

	virtual void endBudget();

	/*! Charges work of the given size (code units copied, elements moved) to the execution in
	 * progress. False when the work is refused: the script has been stopped, and the caller gives
	 * its failure value without doing the work.
	 */
	virtual bool chargeWork(uint64_t units);

	//! A text of that many code units may be built: it is within the length limit and its work is charged.
	virtual bool admitText(uint64_t length);
};

}
