#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionExecution.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionFunction.h"

// The actions on movie clips and URLs. The clip actions act on the sprite instance of the
// execution; until the player's instances answer them, an execution has none, and these actions
// only take their operands: GetProperty leaves undefined in place of the property.

namespace korvane::flash
{
namespace
{

// "getUrl" of the global object: the function, or null after the line the caller's action writes.
Ref<ActionFunction> findGetUrl(ActionExecution& x, LogStream& notFunction)
{
	ActionObject* global = x.context->getGlobal();
	ActionValue value;
	if (!global || !global->getMember(L"getUrl", value) || !value.isObject() || !value.getObject())
		return nullptr;
	Ref<ActionFunction> function = value.getFunction();
	if (!function)
		notFunction << L"_global.getUrl must be a function object" << Endl;
	return function;
}

void callGetUrl(ActionExecution& x, ActionFunction* getUrl, const ActionValue& url, const ActionValue& window)
{
	ActionValuePool& pool = x.context->getPool();
	const int32_t offset = pool.getOffset();
	x.stack->push(window);
	x.stack->push(url);
	x.stack->push(ActionValue(2.0f));
	getUrl->call(x.frame, nullptr);
	pool.setOffset(offset);
}

void opGetUrl(ActionExecution& x)
{
	Ref<ActionFunction> getUrl = findGetUrl(x, log::warning);
	if (!getUrl)
		return;
	uint32_t position = 0;
	const ActionValue url(core::narrowToWide(x.readString(position)));
	const ActionValue window(core::narrowToWide(x.readString(position)));
	callGetUrl(x, getUrl, url, window);
}

void opGetUrl2(ActionExecution& x)
{
	Ref<ActionFunction> getUrl = findGetUrl(x, log::error);
	if (!getUrl)
		return;
	const ActionValue window = x.stack->pop();
	const ActionValue url = x.stack->pop();
	callGetUrl(x, getUrl, url, window);
}

void opStartDrag(ActionExecution& x)
{
	x.stack->drop(2);
	if (truncateToInt32(x.stack->pop().asNumber()) != 0)
		x.stack->drop(4);
}

void opGetProperty(ActionExecution& x)
{
	x.stack->drop(2);
	x.stack->push(ActionValue());
}

void dropOne(ActionExecution& x) { x.stack->drop(1); }
void dropThree(ActionExecution& x) { x.stack->drop(3); }

}

ActionHandler getMovieHandler(uint8_t code)
{
	switch (code)
	{
	case 0x22: return opGetProperty;
	case 0x23: return dropThree;	// SetProperty
	case 0x24: return dropThree;	// CloneSprite
	case 0x27: return opStartDrag;
	case 0x83: return opGetUrl;
	case 0x9A: return opGetUrl2;
	case 0x9F: return dropOne;		// GotoFrame2
	default: return nullptr;
	}
}

}
