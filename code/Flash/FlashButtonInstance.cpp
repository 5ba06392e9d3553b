#include "Flash/FlashButtonInstance.h"

#include <algorithm>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/Classes/AsButton.h"
#include "Flash/FlashMovie.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashButtonInstance", FlashButtonInstance, FlashCharacterInstance)

namespace
{

constexpr float c_boundsStart = 3.4028235e38f;

// Key codes of the Key class that a condition names by a code of its own.
const struct
{
	int32_t keyCode;
	uint16_t conditionKey;
} c_conditionKeys[] = {
	{ 37, 1 },	// left
	{ 39, 2 },	// right
	{ 36, 3 },	// home
	{ 35, 4 },	// end
	{ 45, 5 },	// insert
	{ 46, 6 },	// delete
	{ 8, 8 },	// backspace
	{ 13, 13 },	// enter
	{ 38, 14 },	// up
	{ 40, 15 },	// down
	{ 33, 16 },	// page up
	{ 34, 17 },	// page down
	{ 9, 18 },	// tab
	{ 27, 19 },	// escape
	{ 32, 32 },	// space
};

// A key names a letter, not its case: a condition on 'a' runs for the key A.
uint16_t upperCase(uint16_t conditionKey)
{
	return conditionKey >= 'a' && conditionKey <= 'z' ? uint16_t(conditionKey - ('a' - 'A')) : conditionKey;
}

}

FlashButtonInstance::FlashButtonInstance(ActionContext* context, FlashCharacterInstance* parent, FlashButton* button)
:	FlashCharacterInstance(context, AsButton::getInstance(), parent)
,	m_button(button)
{
}

FlashButtonInstance::~FlashButtonInstance() = default;

void FlashButtonInstance::createCharacterInstances()
{
	ActionContext* context = getContext();
	const FlashMovie* movie = checkedCast<FlashMovie>(context ? context->getMovie() : nullptr);
	if (!movie || !m_button)
		return;
	for (const FlashButton::ButtonLayer& layer : m_button->getButtonLayers())
	{
		// Layers of one character share its instance.
		if (m_characterInstances.count(layer.characterId) != 0)
			continue;
		FlashCharacter* character = movie->getCharacter(layer.characterId);
		// The movie's own, as what its scripts make (see FlashDisplayList).
		const ActionContext::ObjectScope scope(context);
		Ref<FlashCharacterInstance> instance = character ? character->createInstance(context, this) : nullptr;
		if (instance)
			m_characterInstances[layer.characterId] = instance;
	}
}

FlashCharacterInstance* FlashButtonInstance::getCharacterInstance(uint16_t characterId) const
{
	const auto it = m_characterInstances.find(characterId);
	return it != m_characterInstances.end() ? it->second.ptr() : nullptr;
}

uint16_t FlashButtonInstance::conditionKeyOf(int32_t keyCode)
{
	for (const auto& key : c_conditionKeys)
	{
		if (key.keyCode == keyCode)
			return key.conditionKey;
	}
	if ((keyCode >= '0' && keyCode <= '9') || (keyCode >= 'A' && keyCode <= 'Z'))
		return uint16_t(keyCode);
	return 0;
}

void FlashButtonInstance::eventKeyDown(int32_t keyCode)
{
	const uint16_t key = conditionKeyOf(keyCode);
	if (key == 0 || !m_button)
		return;
	const Ref<FlashButtonInstance> self(this);
	const Ref<FlashButton> button = m_button;
	for (const FlashButton::ButtonCondition& condition : button->getButtonConditions())
	{
		if (condition.key == 0 || upperCase(condition.key) != key)
			continue;
		executeScript(condition.script);
		if (isRemoved())
			return;
	}
}

void FlashButtonInstance::eventMouseMove(int32_t x, int32_t y, int32_t button)
{
	// A button without a drawn character (the starting box, left above right) is never hit. Mirrored
	// transforms swap the mapped corners; the pointer is inside between them either way.
	const SwfRect local = getLocalBounds();
	bool inside = false;
	if (local.xmin <= local.xmax && local.ymin <= local.ymax)
	{
		const SwfRect bounds = mapBounds(getTransform(), local);
		const float px = float(x);
		const float py = float(y);
		inside = px >= std::min(bounds.xmin, bounds.xmax) && px <= std::max(bounds.xmin, bounds.xmax)
			&& py >= std::min(bounds.ymin, bounds.ymax) && py <= std::max(bounds.ymin, bounds.ymax);
	}
	if (inside == m_inside)
		return;
	m_inside = inside;
	if (inside && button == 0)
		transition(CdIdleToOverUp, L"onRollOver", FlashButton::SmOver);
	else if (inside)
		transition(CdOutDownToOverDown, nullptr, FlashButton::SmDown);
	else if (button == 0)
		transition(CdOverUpToIdle, L"onRollOut", FlashButton::SmUp);
	else
		transition(CdOverDownToOutDown, nullptr, FlashButton::SmOver);
}

void FlashButtonInstance::eventMouseDown(int32_t /*x*/, int32_t /*y*/, int32_t /*button*/)
{
	if (!m_inside || m_pressed)
		return;
	m_pressed = true;
	transition(CdOverUpToOverDown, L"onPress", FlashButton::SmDown);
}

void FlashButtonInstance::eventMouseUp(int32_t /*x*/, int32_t /*y*/, int32_t /*button*/)
{
	if (!m_pressed)
		return;
	m_pressed = false;
	if (m_inside)
		transition(CdOverDownToOverUp, L"onRelease", FlashButton::SmOver);
	else
		transition(CdOutDownToIdle, L"onReleaseOutside", FlashButton::SmUp);
}

void FlashButtonInstance::transition(uint32_t condition, const wchar_t* handler, uint8_t state)
{
	const Ref<FlashButtonInstance> self(this);
	if (!executeConditions(condition))
		return;
	if (handler)
	{
		executeScriptEvent(handler);
		if (isRemoved())
			return;
	}
	m_state = state;
}

bool FlashButtonInstance::executeConditions(uint32_t condition)
{
	if (!m_button)
		return !isRemoved();
	// Held: the actions may remove this button and with it the last other holder of the character.
	const Ref<FlashButton> button = m_button;
	for (const FlashButton::ButtonCondition& record : button->getButtonConditions())
	{
		if (isRemoved())
			return false;
		if ((record.mask & condition) != 0)
			executeScript(record.script);
	}
	return !isRemoved();
}

SwfRect FlashButtonInstance::getBounds() const
{
	return mapBounds(getTransform(), getLocalBounds());
}

SwfRect FlashButtonInstance::getLocalBounds() const
{
	SwfRect bounds{ c_boundsStart, c_boundsStart, -c_boundsStart, -c_boundsStart };
	for (const auto& [id, instance] : m_characterInstances)
	{
		const SwfRect child = instance->getBounds();
		bounds.xmin = std::min(bounds.xmin, child.xmin);
		bounds.ymin = std::min(bounds.ymin, child.ymin);
		bounds.xmax = std::max(bounds.xmax, child.xmax);
		bounds.ymax = std::max(bounds.ymax, child.ymax);
	}
	return bounds;
}

void FlashButtonInstance::detach()
{
	FlashCharacterInstance::detach();
	CharacterInstanceMap instances;
	instances.swap(m_characterInstances);
	for (const auto& [id, instance] : instances)
		instance->detach();
}

void FlashButtonInstance::visitOtherReferences(const ReferenceVisitor& visitor) const
{
	FlashCharacterInstance::visitOtherReferences(visitor);
	for (const auto& [id, instance] : m_characterInstances)
		visitHeld(visitor, { instance.ptr() });
}

void FlashButtonInstance::destroy()
{
	CharacterInstanceMap instances;
	instances.swap(m_characterInstances);
	for (const auto& [id, instance] : instances)
		instance->destroy();
	FlashCharacterInstance::destroy();
}

}
