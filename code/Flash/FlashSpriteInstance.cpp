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

template <typename Operation>
void FlashSpriteInstance::forEachChild(Operation operation)
{
	std::vector<Ref<FlashCharacterInstance>> children;
	m_displayList.getInstances(children);
	for (const Ref<FlashCharacterInstance>& child : children)
	{
		if (isRemoved())
			return;
		if (!child->isRemoved())
			operation(child.ptr());
	}
}

template <typename Operation>
void FlashSpriteInstance::forEachChildClip(Operation operation)
{
	forEachChild([&](FlashCharacterInstance* child) {
		if (FlashSpriteInstance* clip = checkedCast<FlashSpriteInstance>(child))
			operation(clip);
	});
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

void FlashSpriteInstance::updateDisplayList()
{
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
		if (FlashSpriteInstance* clip = checkedCast<FlashSpriteInstance>(layer.instance.ptr()))
			clip->updateDisplayList();
	}
}

void FlashSpriteInstance::preDispatchEvents()
{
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
	forEachChildClip([](FlashSpriteInstance* clip) { clip->preDispatchEvents(); });
}

void FlashSpriteInstance::postDispatchEvents()
{
	if (!m_inDispatch)
		return;
	if (m_playing || m_gotoIssued)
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
	forEachChild([](FlashCharacterInstance* child) {
		if (!checkedCast<FlashSpriteInstance>(child))
			child->eventLoad();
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
	if (isRemoved())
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

	forEachChild([](FlashCharacterInstance* child) { child->eventFrame(); });
	if (!isRemoved())
		FlashCharacterInstance::eventFrame();
}

void FlashSpriteInstance::eventKeyDown(int32_t keyCode)
{
	const Ref<FlashSpriteInstance> self(this);
	executeScriptEvent(L"onKeyDown");
	forEachChild([&](FlashCharacterInstance* child) { child->eventKeyDown(keyCode); });
}

void FlashSpriteInstance::eventKeyUp(int32_t keyCode)
{
	const Ref<FlashSpriteInstance> self(this);
	executeScriptEvent(L"onKeyUp");
	forEachChild([&](FlashCharacterInstance* child) { child->eventKeyUp(keyCode); });
}

void FlashSpriteInstance::eventMouseDown(int32_t x, int32_t y, int32_t button)
{
	const Ref<FlashSpriteInstance> self(this);
	m_mouseX = x;
	m_mouseY = y;
	executeScriptEvent(L"onMouseDown");
	forEachChild([&](FlashCharacterInstance* child) { child->eventMouseDown(x, y, button); });
}

void FlashSpriteInstance::eventMouseUp(int32_t x, int32_t y, int32_t button)
{
	const Ref<FlashSpriteInstance> self(this);
	m_mouseX = x;
	m_mouseY = y;
	executeScriptEvent(L"onMouseUp");
	forEachChild([&](FlashCharacterInstance* child) { child->eventMouseUp(x, y, button); });
}

void FlashSpriteInstance::eventMouseMove(int32_t x, int32_t y, int32_t button)
{
	const Ref<FlashSpriteInstance> self(this);
	m_mouseX = x;
	m_mouseY = y;
	executeScriptEvent(L"onMouseMove");
	forEachChild([&](FlashCharacterInstance* child) { child->eventMouseMove(x, y, button); });
}

void FlashSpriteInstance::detach()
{
	FlashCharacterInstance::detach();
	// A goto a script makes on the removed clip takes effect at once, as outside a dispatch.
	m_inDispatch = false;
	setMask(nullptr);
	m_displayList.reset();
}

void FlashSpriteInstance::destroy()
{
	m_displayList.destroy();
	setMask(nullptr);
	m_inDispatch = false;
	FlashCharacterInstance::destroy();
}

}
