#include <utility>
#include "Core/Misc/String.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionExecution.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionValuePoolMark.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"

// The actions on movie clips and URLs. The clip actions act on the sprite instance of the
// execution (the target); a target path operand is taken and ignored. Without a target clip
// (code run outside a movie's clips) they only take their operands, and GetProperty pushes
// undefined in place of a property it cannot read.

namespace korvane::flash
{
namespace
{

FlashSpriteInstance* targetClip(const ActionExecution& x)
{
	return checkedCast<FlashSpriteInstance>(static_cast<Object*>(x.target.ptr()));
}

void opNextFrame(ActionExecution& x)
{
	if (FlashSpriteInstance* clip = targetClip(x))
		clip->gotoNext();
}

void opPreviousFrame(ActionExecution& x)
{
	if (FlashSpriteInstance* clip = targetClip(x))
		clip->gotoPrevious();
}

void opPlay(ActionExecution& x)
{
	if (FlashSpriteInstance* clip = targetClip(x))
		clip->setPlaying(true);
}

void opStop(ActionExecution& x)
{
	if (FlashSpriteInstance* clip = targetClip(x))
		clip->setPlaying(false);
}

void opGotoFrame(ActionExecution& x)
{
	FlashSpriteInstance* clip = targetClip(x);
	if (clip && x.length >= 2)
		clip->gotoFrame(uint32_t(x.data[0] | (x.data[1] << 8)));
}

void opGoToLabel(ActionExecution& x)
{
	FlashSpriteInstance* clip = targetClip(x);
	if (!clip || !clip->getSprite())
		return;
	uint32_t position = 0;
	const int32_t index = clip->getSprite()->findFrame(core::narrowToWide(x.readString(position)));
	if (index < 0)
		return;
	clip->setPlaying(false);
	clip->gotoFrame(uint32_t(index));
}

void opGotoFrame2(ActionExecution& x)
{
	const ActionValue frame = x.stack->pop();
	FlashSpriteInstance* clip = targetClip(x);
	if (!clip)
		return;
	int64_t index = 0;
	if (frame.isNumber())
		index = truncateToInt64(frame.getNumber()) - 1;
	else if (frame.isString())
		index = clip->getSprite() ? clip->getSprite()->findFrame(frame.getWideString()) : -1;
	else
	{
		scriptError(x.context, L"Invalid frame in GotoFrame2");
		return;
	}
	if (index < 0)
	{
		x.context->warning(L"No such frame");
		return;
	}
	const uint8_t flags = x.length >= 1 ? x.data[0] : 0;
	if ((flags & 1) && x.length >= 3)
		index += int64_t(x.data[1] | (x.data[2] << 8));
	clip->setPlaying((flags & 2) != 0);
	clip->gotoFrame(uint32_t(std::min<int64_t>(index, UINT32_MAX)));
}

// The indexed properties: 0 _x, 1 _y, 2 _xscale, 3 _yscale, 4 _currentframe, 5 _totalframes,
// 6 _alpha, 7 _visible, 8 _width, 9 _height.
constexpr int32_t c_propertyCount = 10;

// The matrix element of the properties a SetProperty writes (_x, _y, _xscale, _yscale), the factor
// it is read with, and how it is written: positions times 20 (pixels to twips), scales over 100.
struct MatrixProperty
{
	int element;
	float readFactor;
	float writeFactor;
	bool writeDivides;
};

constexpr MatrixProperty c_matrixProperties[] = { { 2, 0.05f, 20.0f, false }, { 5, 0.05f, 20.0f, false }, { 0, 100.0f, 100.0f, true },
	{ 4, 100.0f, 100.0f, true } };

void opGetProperty(ActionExecution& x)
{
	const int32_t index = truncateToInt32(x.stack->pop().asNumber());
	x.stack->drop(1);
	const FlashSpriteInstance* clip = targetClip(x);
	if (index < 0 || index >= c_propertyCount)
		return;
	if (!clip)
	{
		x.stack->push(ActionValue());
		return;
	}
	switch (index)
	{
	case 0: case 1: case 2: case 3:
	{
		const MatrixProperty& property = c_matrixProperties[index];
		x.stack->push(ActionValue(clip->getTransform()[property.element] * property.readFactor));
		break;
	}
	case 4:
		x.stack->push(ActionValue(float(clip->getCurrentFrame() + 1)));
		break;
	case 5:
		x.stack->push(ActionValue(float(clip->getFrameCount())));
		break;
	case 6:
		x.stack->push(ActionValue(1.0f));
		break;
	case 7:
		x.stack->push(ActionValue(true));
		break;
	case 8:
	{
		const SwfRect bounds = clip->getBounds();
		x.stack->push(ActionValue((bounds.xmax - bounds.xmin) * 0.05f));
		break;
	}
	case 9:
	{
		const SwfRect bounds = clip->getBounds();
		x.stack->push(ActionValue((bounds.ymax - bounds.ymin) * 0.05f));
		break;
	}
	}
}

void opSetProperty(ActionExecution& x)
{
	const ActionValue value = x.stack->pop();
	const int32_t index = truncateToInt32(x.stack->pop().asNumber());
	x.stack->drop(1);
	FlashSpriteInstance* clip = targetClip(x);
	if (!clip || index < 0 || index > 3)
		return;
	const MatrixProperty& property = c_matrixProperties[index];
	Matrix33 transform = clip->getTransform();
	const float number = value.asNumber();
	transform[property.element] = property.writeDivides ? number / property.writeFactor : number * property.writeFactor;
	clip->setTransform(transform);
}

void opCloneSprite(ActionExecution& x)
{
	const int32_t depth = truncateToInt32(x.stack->pop().asNumber());
	std::wstring name = x.stack->pop().asString();
	const ActionValue source = x.stack->pop();
	FlashSpriteInstance* clip = targetClip(x);
	FlashSpriteInstance* original = source.isObject() ? checkedCast<FlashSpriteInstance>(static_cast<Object*>(source.getObject())) : nullptr;
	if (!clip || !original || !ActionContext::admitHeldText(name.size()))
		return;
	// The copy lives in the target's display list, whatever its parent: its nesting counts from there.
	Ref<FlashSpriteInstance> copy = original->clone(clip);
	if (!copy || !copy->setName(std::move(name)))
		return;
	clip->getDisplayList().showObject(depth, original->getSprite()->getId(), copy);
}

// "getUrl" of the global object: the function, or null after the line the caller's action writes
// (once per movie, to the error log or the warning log).
Ref<ActionFunction> findGetUrl(ActionExecution& x, bool asError)
{
	ActionObject* global = x.context->getGlobal();
	ActionValue value;
	if (!global || !global->getMember(L"getUrl", value) || !value.isObject() || !value.getObject())
		return nullptr;
	Ref<ActionFunction> function = value.getFunction();
	if (!function)
		(asError ? scriptError : scriptWarning)(x.context, L"_global.getUrl must be a function object");
	return function;
}

void callGetUrl(ActionExecution& x, ActionFunction* getUrl, const ActionValue& url, const ActionValue& window)
{
	ActionValuePoolMark mark(x.context->getPool());
	x.stack->push(window);
	x.stack->push(url);
	x.stack->push(ActionValue(2.0f));
	getUrl->call(x.frame, nullptr);
}

void opGetUrl(ActionExecution& x)
{
	Ref<ActionFunction> getUrl = findGetUrl(x, false);
	if (!getUrl)
		return;
	uint32_t position = 0;
	const ActionValue url(core::narrowToWide(x.readString(position)));
	const ActionValue window(core::narrowToWide(x.readString(position)));
	callGetUrl(x, getUrl, url, window);
}

void opGetUrl2(ActionExecution& x)
{
	Ref<ActionFunction> getUrl = findGetUrl(x, true);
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

}

ActionHandler getMovieHandler(uint8_t code)
{
	switch (code)
	{
	case 0x04: return opNextFrame;
	case 0x05: return opPreviousFrame;
	case 0x06: return opPlay;
	case 0x07: return opStop;
	case 0x22: return opGetProperty;
	case 0x23: return opSetProperty;
	case 0x24: return opCloneSprite;
	case 0x27: return opStartDrag;
	case 0x81: return opGotoFrame;
	case 0x83: return opGetUrl;
	case 0x8C: return opGoToLabel;
	case 0x9A: return opGetUrl2;
	case 0x9F: return opGotoFrame2;
	default: return nullptr;
	}
}

}
