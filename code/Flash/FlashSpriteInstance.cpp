#include "Flash/FlashSpriteInstance.h"

#include <algorithm>
#include "Core/Log/Log.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/Classes/AsMovieClip.h"
#include "Flash/FlashSprite.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashSpriteInstance", FlashSpriteInstance, FlashCharacterInstance)

namespace
{

constexpr float c_boundsStart = 3.4028235e38f;

}

FlashSpriteInstance::FlashSpriteInstance(ActionContext* context, FlashCharacterInstance* parent, FlashSprite* sprite)
:	FlashCharacterInstance(context, AsMovieClip::getInstance(), parent)
,	m_sprite(sprite)
,	m_displayList(context)
{
}

FlashSpriteInstance::~FlashSpriteInstance()
{
	// The mask does not learn of this: it stays hidden as itself, as it would were this clip alive.
	m_mask = nullptr;
}

template <typename Visit>
bool FlashSpriteInstance::walkChildren(Visit visit)
{
	std::vector<Ref<FlashCharacterInstance>> children;
	m_displayList.getInstances(children);
	for (const Ref<FlashCharacterInstance>& child : children)
	{
		if (isRemoved())
			return true;
		if (!child->isRemoved() && !visit(child.ptr()))
			return false;
	}
	return true;
}

uint32_t FlashSpriteInstance::getFrameCount() const
{
	const uint32_t count = m_sprite ? m_sprite->getFrameCount() : 0;
	return count > 0 ? count : 1;
}

void FlashSpriteInstance::gotoFrame(uint32_t index)
{
	m_nextFrame = std::min(index, getFrameCount() - 1);
	if (m_inDispatch)
	{
		m_skipEnterFrame = 1;
		m_gotoIssued = true;
	}
	else
		m_currentFrame = m_nextFrame;
}

void FlashSpriteInstance::gotoNext()
{
	if (m_currentFrame + 1 >= getFrameCount())
		return;
	if (m_inDispatch)
	{
		m_nextFrame = m_currentFrame + 1;
		m_gotoIssued = true;
	}
	else
		m_currentFrame += 1;
}

void FlashSpriteInstance::gotoPrevious()
{
	if (m_currentFrame == 0)
		return;
	if (m_inDispatch)
	{
		m_nextFrame = m_currentFrame - 1;
		m_gotoIssued = true;
	}
	else
		m_currentFrame -= 1;
}

bool FlashSpriteInstance::setMask(FlashSpriteInstance* mask)
{
	if (mask)
	{
		const wchar_t* refusal = nullptr;
		if (mask == this)
			refusal = L"a clip cannot mask itself";
		for (const FlashCharacterInstance* parent = getParent(); parent && !refusal; parent = parent->getParent())
		{
			if (parent == mask)
				refusal = L"a clip cannot be masked by one of its ancestors";
		}
		for (const FlashSpriteInstance* m = mask->m_mask; m && !refusal; m = m->m_mask)
		{
			if (m == this)
				refusal = L"the masks would mask each other";
		}
		if (refusal)
		{
			log::warning << L"Movie clip mask refused; " << refusal << Endl;
			return false;
		}
	}

	// Held across the change: the old mask may be this clip's last holder of it.
	const Ref<FlashSpriteInstance> old = m_mask;
	if (old)
		old->m_maskCount -= 1;
	m_mask = mask;
	if (mask)
		mask->m_maskCount += 1;
	return true;
}

SwfRect FlashSpriteInstance::getLocalBounds() const
{
	SwfRect bounds{ c_boundsStart, c_boundsStart, -c_boundsStart, -c_boundsStart };
	for (const auto& [depth, layer] : m_displayList.getLayers())
	{
		// A script that asks for the bounds of a long list, or of one in a long list, gives up once
		// its time is up (the answer is not used then).
		if (!checkRunningScriptTime())
			break;
		if (!layer.instance)
			continue;
		const SwfRect child = layer.instance->getBounds();
		bounds.xmin = std::min(bounds.xmin, child.xmin);
		bounds.ymin = std::min(bounds.ymin, child.ymin);
		bounds.xmax = std::max(bounds.xmax, child.xmax);
		bounds.ymax = std::max(bounds.ymax, child.ymax);
	}
	return bounds;
}

SwfRect FlashSpriteInstance::getBounds() const
{
	return mapBounds(getTransform(), getLocalBounds());
}

Ref<FlashSpriteInstance> FlashSpriteInstance::clone(const FlashCharacterInstance* holder)
{
	if (!holder)
		holder = getParent();
	Ref<FlashSpriteInstance> copy = m_sprite ? m_sprite->createClip(getContext(), getParent(), holder ? holder->getNestingDepth() + 1 : 0) : nullptr;
	if (copy)
		copy->setEvents(getEvents());
	return copy;
}

bool FlashSpriteInstance::updateDisplayList()
{
	// Not begun once the frame may do no more: the layers stay as they are, and a later update
	// catches up, forward or by a replay. Begun, a clip's own update is done whole.
	if (!checkRunningScriptTime())
		return false;
	const uint32_t current = m_currentFrame;
	const uint32_t last = m_lastUpdateFrame;
	const uint32_t frameCount = m_sprite ? m_sprite->getFrameCount() : 0;
	if (current < last)
	{
		// The first update, or a move backwards: the timeline is replayed from its start.
		m_displayList.beginUpdate();
		for (uint32_t i = 0; i <= current && i < frameCount; ++i)
			m_displayList.updateFrame(this, m_sprite->getFrame(i));
		m_displayList.endUpdate();
	}
	else if (current > last)
	{
		for (uint32_t i = last + 1; i <= current && i < frameCount; ++i)
			m_displayList.updateFrame(this, m_sprite->getFrame(i));
		m_displayList.endUpdate();
	}
	m_lastUpdateFrame = current;

	// No script runs here, so the layers stay as they are during the walk.
	for (const auto& [depth, layer] : m_displayList.getLayers())
	{
		FlashSpriteInstance* clip = checkedCast<FlashSpriteInstance>(layer.instance.ptr());
		if (clip && !clip->updateDisplayList())
			return false;
	}
	return true;
}

bool FlashSpriteInstance::preDispatchEvents()
{
	// A clip not reached sits this frame out, as one made during the frame does.
	if (!checkRunningScriptTime())
		return false;
	const Ref<FlashSpriteInstance> self(this);
	m_inDispatch = true;
	m_gotoIssued = false;
	if (!m_initialized)
	{
		eventInit();
		eventLoad();
		m_initialized = true;
	}
	m_nextFrame = m_playing ? (m_currentFrame + 1) % getFrameCount() : m_currentFrame;
	return walkChildren([](FlashCharacterInstance* child) {
		FlashSpriteInstance* clip = checkedCast<FlashSpriteInstance>(child);
		return !clip || clip->preDispatchEvents();
	});
}

void FlashSpriteInstance::postDispatchEvents()
{
	if (!m_inDispatch)
		return;
	// A playing clip whose frame's actions the frame's walk did not reach stays, to run them next.
	if (m_gotoIssued || (m_playing && m_lastExecutedFrame == m_currentFrame))
		m_currentFrame = m_nextFrame;
	// No script runs here either.
	for (const auto& [depth, layer] : m_displayList.getLayers())
	{
		if (FlashSpriteInstance* clip = checkedCast<FlashSpriteInstance>(layer.instance.ptr()))
			clip->postDispatchEvents();
	}
	m_inDispatch = false;
}

bool FlashSpriteInstance::getMember(const std::wstring& name, ActionValue& outValue) const
{
	const auto it = m_displayList.findByName(name);
	if (it != m_displayList.getLayers().end())
	{
		outValue = ActionValue(it->second.instance.ptr());
		return true;
	}
	return FlashCharacterInstance::getMember(name, outValue);
}

void FlashSpriteInstance::eventInit()
{
	const Ref<FlashSpriteInstance> self(this);
	if (m_sprite)
	{
		const RefArray<ActionScript> scripts = m_sprite->getInitActionScripts();
		for (uint32_t i = 0; i < scripts.size() && !isRemoved(); ++i)
			executeScript(scripts[i]);
	}
	if (!isRemoved())
		FlashCharacterInstance::eventInit();
}

void FlashSpriteInstance::eventLoad()
{
	// Child clips get their load events once, from their own first preDispatchEvents, which
	// follows at once; other children get theirs here.
	const Ref<FlashSpriteInstance> self(this);
	walkChildren([](FlashCharacterInstance* child) {
		if (!checkedCast<FlashSpriteInstance>(child))
			child->eventLoad();
		return true;
	});
	if (isRemoved())
		return;
	executeScriptEvent(L"onLoad");
	if (!isRemoved())
		FlashCharacterInstance::eventLoad();
}

void FlashSpriteInstance::eventFrame()
{
	const Ref<FlashSpriteInstance> self(this);
	if (m_skipEnterFrame > 0)
		--m_skipEnterFrame;
	else
		executeScriptEvent(L"onEnterFrame");
	// The frame's actions count as run only once begun (see postDispatchEvents).
	if (isRemoved() || !checkRunningScriptTime())
		return;

	if (m_lastExecutedFrame != m_currentFrame)
	{
		const uint32_t frameIndex = m_currentFrame;
		m_lastExecutedFrame = frameIndex;
		if (m_sprite && frameIndex < m_sprite->getFrameCount())
		{
			// Held: the frame's actions may do anything, but the movie keeps its frames.
			const Ref<FlashFrame> frame = m_sprite->getFrame(frameIndex);
			const RefArray<ActionScript> scripts = frame->getActionScripts();
			for (uint32_t i = 0; i < scripts.size() && !isRemoved(); ++i)
				executeScript(scripts[i]);
		}
	}

	const bool whole = walkChildren([](FlashCharacterInstance* child) {
		if (!checkRunningScriptTime())
			return false;
		child->eventFrame();
		return true;
	});
	if (whole && !isRemoved())
		FlashCharacterInstance::eventFrame();
}

bool FlashSpriteInstance::passEvent(const InputEvent& event)
{
	const Ref<FlashSpriteInstance> self(this);
	if (!takeEvent(event))
		return false;
	return walkChildren([&](FlashCharacterInstance* child) { return child->passEvent(event); });
}

void FlashSpriteInstance::eventKeyDown(int32_t /*keyCode*/)
{
	executeScriptEvent(L"onKeyDown");
}

void FlashSpriteInstance::eventKeyUp(int32_t /*keyCode*/)
{
	executeScriptEvent(L"onKeyUp");
}

void FlashSpriteInstance::eventMouseDown(int32_t x, int32_t y, int32_t /*button*/)
{
	m_mouseX = x;
	m_mouseY = y;
	executeScriptEvent(L"onMouseDown");
}

void FlashSpriteInstance::eventMouseUp(int32_t x, int32_t y, int32_t /*button*/)
{
	m_mouseX = x;
	m_mouseY = y;
	executeScriptEvent(L"onMouseUp");
}

void FlashSpriteInstance::eventMouseMove(int32_t x, int32_t y, int32_t /*button*/)
{
	m_mouseX = x;
	m_mouseY = y;
	executeScriptEvent(L"onMouseMove");
}

void FlashSpriteInstance::detach()
{
	FlashCharacterInstance::detach();
	// A goto a script makes on the removed clip takes effect at once, as outside a dispatch.
	m_inDispatch = false;
	setMask(nullptr);
	m_displayList.reset();
}

void FlashSpriteInstance::visitOtherReferences(const ReferenceVisitor& visitor) const
{
	FlashCharacterInstance::visitOtherReferences(visitor);
	for (const auto& [depth, layer] : m_displayList.getLayers())
		visitHeld(visitor, { layer.instance.ptr() });
	visitHeld(visitor, { m_mask.ptr() });
}

void FlashSpriteInstance::destroy()
{
	m_displayList.destroy(this);
	setMask(nullptr);
	m_inDispatch = false;
	FlashCharacterInstance::destroy();
}

}
