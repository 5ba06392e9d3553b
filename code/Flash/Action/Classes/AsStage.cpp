/*
 * Answers the stage size from the movie of the context that makes the call, not from anything
 * stored in the class. The one class object can therefore serve several movies, each reading its
 * own frame. Getters without a movie leave the result unset, and setters only report an error.
 */
#include "Flash/Action/Classes/AsStage.h"

#include "Flash/Action/ActionContext.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/FlashMovie.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsStage", AsStage, ActionClass)

namespace
{

// The frame bounds of the calling context's movie; null without one.
const SwfRect* frameBoundsOf(const CallArgs& ca)
{
	// A missing context, a missing movie and a movie of another type all end as null here, so the
	// getters need just one test. The pointer refers to the movie's own rectangle and must not be
	// kept beyond the call.
	const FlashMovie* movie = checkedCast<FlashMovie>(ca.context ? ca.context->getMovie() : nullptr);
	return movie ? &movie->getFrameBounds() : nullptr;
}

}

Ref<AsStage> AsStage::getInstance()
{
	return getSingleInstance<AsStage>();
}

AsStage::AsStage() : ActionClass(L"Stage")
{
}

void AsStage::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->addProperty(L"width", createNativeMethod(this, &AsStage::Stage_get_width), createNativeMethod(this, &AsStage::Stage_set_width));
	prototype->addProperty(L"height", createNativeMethod(this, &AsStage::Stage_get_height), createNativeMethod(this, &AsStage::Stage_set_height));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsStage::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

void AsStage::Stage_get_width(CallArgs& ca)
{
	// Twips to pixels: a frame from 0 to 11000 is 550 wide. The minimum is subtracted because a
	// frame need not start at 0.
	if (const SwfRect* bounds = frameBoundsOf(ca))
		ca.ret = ActionValue((bounds->xmax - bounds->xmin) * 0.05f);
}

void AsStage::Stage_set_width(CallArgs& ca)
{
	// The setter exists so that a write is reported to the script's context; the value is dropped.
	scriptError(ca.context, L"Stage.width is read-only");
}

void AsStage::Stage_get_height(CallArgs& ca)
{
	if (const SwfRect* bounds = frameBoundsOf(ca))
		ca.ret = ActionValue((bounds->ymax - bounds->ymin) * 0.05f);
}

void AsStage::Stage_set_height(CallArgs& ca)
{
	scriptError(ca.context, L"Stage.height is read-only");
}

}
