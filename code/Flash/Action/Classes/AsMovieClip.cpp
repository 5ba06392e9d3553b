/*
 * Implements the script methods of movie clips on top of sprite instances and their display lists.
 * A call resolves "this" to a clip and does nothing if it is none. Methods that create children or
 * ask for the next free depth work on the clip's own display list, while those about the clip's
 * own place, such as getDepth, swapDepths and removeMovieClip, work on its parent's. New clips
 * follow a fixed order: admit the name, create the instance, set the name, and only then show it,
 * so a refused clip never reaches a display list.
 */
#include "Flash/Action/Classes/AsMovieClip.h"

#include <algorithm>
#include <utility>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsMovieClip", AsMovieClip, ActionClass)

namespace
{

FlashSpriteInstance* clipOf(const CallArgs& ca)
{
	// The methods are bound to the shared class object, so the clip has to come from the call's
	// "this" and not from the C++ this.
	return checkedCast<FlashSpriteInstance>(static_cast<Object*>(ca.self));
}

FlashSpriteInstance* parentClipOf(const FlashSpriteInstance* clip)
{
	// Null for a clip without a parent clip, so callers must test it before they touch the
	// parent's display list.
	return checkedCast<FlashSpriteInstance>(static_cast<Object*>(clip->getParent()));
}

// A sprite of one empty frame, as scripts make them.
Ref<FlashSprite> newEmptySprite(uint16_t id)
{
	Ref<FlashSprite> sprite(new FlashSprite(id, 0));
	sprite->addFrame(new FlashFrame());
	return sprite;
}

// Both jumps: a frame number counted from 1, or a label; then the playing flag.
void jump(FlashSpriteInstance* clip, const ActionValue& frame, bool play)
{
	// Frames count from 1 in scripts and from 0 in the clip: 5 goes to index 4, 2.9 is cut to 2
	// and goes to index 1, and 0 or a negative number is held at index 0.
	if (frame.isNumber())
		clip->gotoFrame(uint32_t(std::max<int64_t>(truncateToInt64(frame.getNumber()) - 1, 0)));
	else if (frame.isString())
	{
		const std::wstring label = frame.getWideString();
		// A clip without a sprite is treated like one that lacks the label: a warning, and the
		// frame stays.
		const int32_t index = clip->getSprite() ? clip->getSprite()->findFrame(label) : -1;
		if (index >= 0)
			clip->gotoFrame(uint32_t(index));
		else
			scriptWarning(clip->getContext(), L"No such frame, \"" + label + L"\"");
	}
	// Set whether or not a jump took place, so gotoAndStop with an unknown label still stops the
	// clip.
	clip->setPlaying(play);
}

}

Ref<AsMovieClip> AsMovieClip::getInstance()
{
	return getSingleInstance<AsMovieClip>();
}

AsMovieClip::AsMovieClip() : ActionClass(L"MovieClip")
{
}

void AsMovieClip::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));

	const struct
	{
		const wchar_t* name;
		void (AsMovieClip::*method)(CallArgs&);
	} methods[] = {
		{ L"attachMovie", &AsMovieClip::MovieClip_attachMovie },
		{ L"createEmptyMovieClip", &AsMovieClip::MovieClip_createEmptyMovieClip },
		{ L"duplicateMovieClip", &AsMovieClip::MovieClip_duplicateMovieClip },
		{ L"removeMovieClip", &AsMovieClip::MovieClip_removeMovieClip },
		{ L"getDepth", &AsMovieClip::MovieClip_getDepth },
		{ L"getNextHighestDepth", &AsMovieClip::MovieClip_getNextHighestDepth },
		{ L"swapDepths", &AsMovieClip::MovieClip_swapDepths },
		{ L"gotoAndPlay", &AsMovieClip::MovieClip_gotoAndPlay },
		{ L"gotoAndStop", &AsMovieClip::MovieClip_gotoAndStop },
		{ L"nextFrame", &AsMovieClip::MovieClip_nextFrame },
		{ L"prevFrame", &AsMovieClip::MovieClip_prevFrame },
		{ L"play", &AsMovieClip::MovieClip_play },
		{ L"stop", &AsMovieClip::MovieClip_stop },
		{ L"hitTest", &AsMovieClip::MovieClip_hitTest },
		{ L"getBytesLoaded", &AsMovieClip::MovieClip_getBytesLoaded },
		{ L"getBytesTotal", &AsMovieClip::MovieClip_getBytesLoaded },
		{ L"setMask", &AsMovieClip::MovieClip_setMask },
	};
	for (const auto& entry : methods)
		prototype->setMember(entry.name, ActionValue(createNativeMethod(this, entry.method)));

	// Members that exist and do nothing; localToGlobal and globalToLocal among them.
	const wchar_t* const emptyMethods[] = {
		L"attachAudio", L"attachBitmap", L"beginBitmapFill", L"beginFill", L"beginGradientFill", L"clear",
		L"createTextField", L"curveTo", L"endFill", L"getBounds", L"getInstanceAtDepth", L"getRect", L"getSWFVersion",
		L"getTextSnapshot", L"getURL", L"globalToLocal", L"lineGradientStyle", L"lineStyle", L"lineTo", L"loadMovie",
		L"loadVariables", L"localToGlobal", L"moveTo", L"startDrag", L"stopDrag", L"unloadMovie"
	};
	// One method serves all these names; a script can call them and gets no result set.
	for (const wchar_t* name : emptyMethods)
		prototype->setMember(name, ActionValue(createNativeMethod(this, &AsMovieClip::MovieClip_empty)));

	// The clip properties are added to the same prototype, before it is published as the class's
	// member.
	addProperties(prototype);
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsMovieClip::construct(ActionContext* context, const ActionValueArray& /*args*/)
{
	// Unlike the classes that answer undefined, new MovieClip needs a real sprite instance behind
	// it. It is given no parent and is put on no display list.
	Ref<FlashSprite> sprite = newEmptySprite(0);
	return ActionValue(sprite->createInstance(context, nullptr));
}

void AsMovieClip::MovieClip_attachMovie(CallArgs& ca)
{
	FlashSpriteInstance* clip = clipOf(ca);
	if (!clip)
		return;
	if (ca.args.size() < 3)
	{
		scriptError(ca.context, L"MovieClip.attachMovie, incorrect number of arguments");
		return;
	}
	const std::wstring exportName = ca.args[0].asString();
	// Exports are looked up in the movie of the calling context; without a context or a movie the
	// name counts as not exported.
	FlashMovie* movie = checkedCast<FlashMovie>(ca.context ? ca.context->getMovie() : nullptr);
	uint16_t id = 0;
	if (!movie || !movie->findExportId(exportName, id))
	{
		scriptError(ca.context, L"MovieClip.attachMovie, no such movie clip exported (" + exportName + L")");
		return;
	}
	// An export may name a character of another kind, so finding the id is not enough.
	FlashSprite* sprite = checkedCast<FlashSprite>(movie->getCharacter(id));
	if (!sprite)
	{
		scriptError(ca.context, L"MovieClip.attachMovie, no movie clip with id " + std::to_wstring(id) + L" defined");
		return;
	}
	std::wstring name = ca.args[1].asString();
	// Asked before the instance is made, so a name that is too long costs no instance.
	if (!ActionContext::admitHeldText(name.size()))
		return;
	Ref<FlashCharacterInstance> instance = sprite->createInstance(ca.context, clip);
	// setName can refuse as well; the instance is then dropped without having been shown, and the
	// result stays unset.
	if (!instance || !instance->setName(std::move(name)))
		return;
	// The depth keeps its full signed 32-bit range here, whereas createEmptyMovieClip reduces it
	// to 16 bits.
	clip->getDisplayList().showObject(truncateToInt32(ca.args[2].asNumber()), id, instance);
	ca.ret = ActionValue(instance);
}

void AsMovieClip::MovieClip_createEmptyMovieClip(CallArgs& ca)
{
	FlashSpriteInstance* clip = clipOf(ca);
	if (!clip)
		return;
	if (ca.args.size() < 2)
	{
		scriptError(ca.context, L"MovieClip.createEmptyMovieClip, incorrect number of arguments");
		return;
	}
	// A clip whose name the movie may not hold is not made.
	std::wstring name = ca.args[0].asString();
	if (!ActionContext::admitHeldText(name.size()))
		return;
	// Only the low 16 bits of the depth count: -1 becomes 65535 and 65536 becomes 0. Going through
	// uint32_t keeps the wrap well defined.
	const uint16_t depth = uint16_t(uint32_t(truncateToInt32(ca.args[1].asNumber())));
	// The subtraction wraps in 16 bits as well: depth 0 gives id 40000, depth 10 gives 40010 and
	// depth 25536 gives 0. Different reduced depths therefore never share an id within this
	// method.
	const uint16_t id = uint16_t(depth - 25536);
	Ref<FlashSprite> sprite = newEmptySprite(id);
	Ref<FlashCharacterInstance> instance = sprite->createInstance(ca.context, clip);
	if (!instance || !instance->setName(std::move(name)))
		return;
	clip->getDisplayList().showObject(int32_t(depth), id, instance);
	ca.ret = ActionValue(instance);
}

void AsMovieClip::MovieClip_duplicateMovieClip(CallArgs& ca)
{
	FlashSpriteInstance* clip = clipOf(ca);
	// The copy becomes a sibling, so a clip without a parent clip cannot be duplicated.
	FlashSpriteInstance* parent = clip ? parentClipOf(clip) : nullptr;
	if (!parent)
		return;
	std::wstring name = ca.args[0].asString();
	if (!ActionContext::admitHeldText(name.size()))
		return;
	Ref<FlashSpriteInstance> copy = clip->clone();
	if (!copy || !copy->setName(std::move(name)))
		return;
	// The copy is shown under the id of the original's sprite. No result is set, so a script does
	// not get the copy back from the call.
	parent->getDisplayList().showObject(truncateToInt32(ca.args[1].asNumber()), clip->getSprite()->getId(), copy);
}

void AsMovieClip::MovieClip_removeMovieClip(CallArgs& ca)
{
	FlashSpriteInstance* clip = clipOf(ca);
	FlashSpriteInstance* parent = clip ? parentClipOf(clip) : nullptr;
	// Only a parent's list can let go of a clip, so the call has no effect on one without a parent
	// clip.
	if (parent)
		parent->getDisplayList().removeObject(clip);
}

void AsMovieClip::MovieClip_getDepth(CallArgs& ca)
{
	FlashSpriteInstance* clip = clipOf(ca);
	FlashSpriteInstance* parent = clip ? parentClipOf(clip) : nullptr;
	// The depth is the clip's place among its siblings; without a parent clip the result stays
	// unset.
	if (parent)
		ca.ret = ActionValue(float(parent->getDisplayList().getObjectDepth(clip)));
}

void AsMovieClip::MovieClip_getNextHighestDepth(CallArgs& ca)
{
	// Asks the clip's own list, unlike getDepth, because the answer is meant for a child about to
	// be added to this clip.
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(float(clip->getDisplayList().getNextHighestDepth()));
}

void AsMovieClip::MovieClip_swapDepths(CallArgs& ca)
{
	FlashSpriteInstance* clip = clipOf(ca);
	FlashSpriteInstance* parent = clip ? parentClipOf(clip) : nullptr;
	if (!parent)
		return;
	FlashDisplayList& list = parent->getDisplayList();
	const int32_t ownDepth = list.getObjectDepth(clip);
	const ActionValue& target = ca.args[0];
	// Starting from the clip's own depth makes an argument that is neither number nor object swap
	// the layer with itself.
	int32_t depth = ownDepth;
	if (target.isNumber())
		depth = truncateToInt32(target.getNumber());
	else if (target.isObject())
	{
		// Another clip is looked up in this parent's list, so the argument is expected to be a
		// sibling.
		if (FlashSpriteInstance* other = checkedCast<FlashSpriteInstance>(static_cast<Object*>(target.getObject())))
			depth = list.getObjectDepth(other);
		else
		{
			// An object that is no clip names the first layer without an instance.
			depth = 0;
			// The walk over the layers is counted; when step refuses to go on, the method returns
			// without swapping. If every layer has an instance, depth stays 0.
			NativeLoopSteps steps;
			for (const auto& [key, layer] : list.getLayers())
			{
				if (!layer.instance)
				{
					depth = key;
					break;
				}
				if (!steps.step())
					return;
			}
		}
	}
	// Swaps what lies at the two depths, so a number may also name a depth that holds no clip.
	list.swap(ownDepth, depth);
}

void AsMovieClip::MovieClip_gotoAndPlay(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		jump(clip, ca.args[0], true);
}

void AsMovieClip::MovieClip_gotoAndStop(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		jump(clip, ca.args[0], false);
}

void AsMovieClip::MovieClip_nextFrame(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		clip->gotoNext();
}

void AsMovieClip::MovieClip_prevFrame(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		clip->gotoPrevious();
}

void AsMovieClip::MovieClip_play(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		clip->setPlaying(true);
}

void AsMovieClip::MovieClip_stop(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		clip->setPlaying(false);
}

void AsMovieClip::MovieClip_hitTest(CallArgs& ca)
{
	FlashSpriteInstance* clip = clipOf(ca);
	if (!clip)
		return;
	const SwfRect bounds = clip->getBounds();
	// The argument count picks the test: three for a point, one for another clip. With any other
	// count the result stays unset.
	if (ca.args.size() == 3)
	{
		// SWF bounds are in twips, 20 to a pixel, so a script's 10 is compared as 200. The edges
		// belong to the clip, and the third argument is not read.
		const float x = ca.args[0].asNumber() * 20.0f;
		const float y = ca.args[1].asNumber() * 20.0f;
		ca.ret = ActionValue(x >= bounds.xmin && x <= bounds.xmax && y >= bounds.ymin && y <= bounds.ymax);
	}
	else if (ca.args.size() == 1)
	{
		const ActionValue& argument = ca.args[0];
		const FlashSpriteInstance* other = argument.isObject() ? checkedCast<FlashSpriteInstance>(static_cast<Object*>(argument.getObject())) : nullptr;
		bool overlap = false;
		if (other)
		{
			const SwfRect b = other->getBounds();
			// Strict comparisons, unlike the point test: rectangles that merely share an edge do
			// not overlap. With x ranges 0 to 100 and 100 to 200, 100 < 100 fails and the answer
			// is false.
			overlap = bounds.xmin < b.xmax && b.xmin < bounds.xmax && bounds.ymin < b.ymax && b.ymin < bounds.ymax;
		}
		ca.ret = ActionValue(overlap);
	}
}

void AsMovieClip::MovieClip_getBytesLoaded(CallArgs& ca)
{
	// Serves getBytesLoaded and getBytesTotal alike, so a script that divides one by the other
	// gets 1 and takes the clip as fully loaded.
	if (clipOf(ca))
		ca.ret = ActionValue(1.0f);
}

void AsMovieClip::MovieClip_setMask(CallArgs& ca)
{
	FlashSpriteInstance* clip = clipOf(ca);
	if (!clip)
		return;
	const ActionValue& argument = ca.args[0];
	// An argument that is no clip passes null on as the mask instead of leaving the present one
	// untouched.
	clip->setMask(argument.isObject() ? checkedCast<FlashSpriteInstance>(static_cast<Object*>(argument.getObject())) : nullptr);
}

void AsMovieClip::MovieClip_empty(CallArgs& /*ca*/)
{
}

}
