#include "Flash/FlashDisplayList.h"

#include <algorithm>
#include "Core/Log/Log.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/FlashCharacter.h"
#include "Flash/FlashCharacterInstance.h"
#include "Flash/FlashMovie.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashDisplayList", FlashDisplayList, Object)

FlashDisplayList::FlashDisplayList(ActionContext* context)
:	m_context(context)
{
}

FlashDisplayList::~FlashDisplayList()
{
	reset();
	m_context = nullptr;
}

void FlashDisplayList::reset()
{
	m_backgroundColor = SwfColor();
	while (!m_layers.empty())
		removeLayer(m_layers.begin());
}

void FlashDisplayList::beginUpdate()
{
	for (auto& [depth, layer] : m_layers)
		layer.collect = true;
}

void FlashDisplayList::updateFrame(FlashCharacterInstance* owner, const FlashFrame* frame)
{
	if (!frame)
		return;
	if (frame->hasBackgroundColorChange())
		m_backgroundColor = frame->getBackgroundColor();

	for (const auto& [swfDepth, remove] : frame->getRemoveObjects())
	{
		const auto it = m_layers.find(int32_t(swfDepth) - DepthOffset);
		if (it == m_layers.end())
			continue;
		if ((remove.flags & FlashFrame::RemoveObject::RfHasCharacterId) && it->second.id != remove.characterId)
			continue;
		removeLayer(it);
	}

	for (const auto& [swfDepth, place] : frame->getPlaceObjects())
		applyPlace(owner, place);
}

void FlashDisplayList::applyPlace(FlashCharacterInstance* owner, const FlashFrame::PlaceObject& place)
{
	using Place = FlashFrame::PlaceObject;
	const int32_t depth = int32_t(place.depth) - DepthOffset;
	if (!place.has(Place::PfHasCharacter) && !place.has(Place::PfHasMove))
	{
		const auto it = m_layers.find(depth);
		if (it != m_layers.end())
			removeLayer(it);
		return;
	}

	Layer& layer = m_layers[depth];
	if (place.has(Place::PfHasCharacter) && place.characterId != layer.id)
	{
		FlashMovie* movie = checkedCast<FlashMovie>(m_context ? m_context->getMovie() : nullptr);
		FlashCharacter* character = movie ? movie->getCharacter(place.characterId) : nullptr;
		if (!character)
			scriptWarning(m_context, L"Unable to find character " + std::to_wstring(place.characterId) + L" in dictionary");
		else if (Ref<FlashCharacterInstance> instance = character->createInstance(m_context, owner))
		{
			const Matrix33 transform = layer.instance ? layer.instance->getTransform() : Matrix33();
			// The map may have changed while the instance was made; find the layer again.
			Layer& placed = m_layers[depth];
			placed.id = place.characterId;
			replaceInstance(placed, instance);
			instance->setTransform(transform);
		}
	}

	// Detaching a replaced instance runs no script, so the layer is where it was.
	Layer& target = m_layers[depth];
	FlashCharacterInstance* instance = target.instance;
	if (!instance)
		return;
	if (place.has(Place::PfHasName))
		instance->setName(place.name);
	if (place.has(Place::PfHasCxTransform))
		instance->setColorTransform(place.cxTransform);
	if (place.has(Place::PfHasMatrix))
		instance->setTransform(place.matrix);
	for (const Place::Event& event : place.events)
		instance->setEvent(event.eventMask, event.script);
	if (place.has(Place::PfHasClipDepth))
		target.clipDepth = int32_t(place.clipDepth) - DepthOffset;
	target.immutable = false;
	target.collect = false;
}

void FlashDisplayList::endUpdate()
{
	for (auto it = m_layers.begin(); it != m_layers.end();)
	{
		auto next = std::next(it);
		if (it->second.collect && !it->second.immutable)
			removeLayer(it);
		it = next;
	}
}

void FlashDisplayList::showObject(int32_t depth, uint16_t id, FlashCharacterInstance* instance)
{
	Layer& layer = m_layers[depth];
	layer.id = id;
	layer.immutable = true;
	replaceInstance(layer, instance);
}

void FlashDisplayList::removeObject(const FlashCharacterInstance* instance)
{
	if (!instance)
		return;
	for (auto it = m_layers.begin(); it != m_layers.end();)
	{
		auto next = std::next(it);
		if (it->second.instance.ptr() == instance)
			removeLayer(it);
		it = next;
	}
}

void FlashDisplayList::swap(int32_t depth1, int32_t depth2)
{
	if (depth1 == depth2)
		return;
	std::swap(m_layers[depth1], m_layers[depth2]);
}

int32_t FlashDisplayList::getObjectDepth(const FlashCharacterInstance* instance) const
{
	for (const auto& [depth, layer] : m_layers)
	{
		if (instance && layer.instance.ptr() == instance)
			return depth;
	}
	return 0;
}

int32_t FlashDisplayList::getNextHighestDepth() const
{
	if (m_layers.empty())
		return 0;
	const int32_t highest = m_layers.rbegin()->first;
	// A layer at the largest depth (a script may swap one there) has no depth above it: that depth is answered.
	return highest < 0 ? 0 : highest == INT32_MAX ? INT32_MAX : highest + 1;
}

FlashDisplayList::LayerMap::const_iterator FlashDisplayList::findByName(const std::wstring& name) const
{
	return std::find_if(m_layers.begin(), m_layers.end(), [&](const auto& entry) {
		return entry.second.instance && entry.second.instance->getName() == name;
	});
}

void FlashDisplayList::getInstances(std::vector<Ref<FlashCharacterInstance>>& outInstances) const
{
	outInstances.clear();
	outInstances.reserve(m_layers.size());
	for (const auto& [depth, layer] : m_layers)
	{
		if (layer.instance)
			outInstances.push_back(layer.instance);
	}
}

void FlashDisplayList::destroy()
{
	m_backgroundColor = SwfColor();
	while (!m_layers.empty())
	{
		const Ref<FlashCharacterInstance> instance = m_layers.begin()->second.instance;
		m_layers.erase(m_layers.begin());
		if (instance)
			instance->destroy();
	}
}

void FlashDisplayList::removeLayer(LayerMap::iterator it)
{
	const Ref<FlashCharacterInstance> instance = it->second.instance;
	m_layers.erase(it);
	// An instance still on another layer stays on the stage.
	if (instance && !hasInstance(instance))
		instance->detach();
}

bool FlashDisplayList::hasInstance(const FlashCharacterInstance* instance) const
{
	return std::any_of(m_layers.begin(), m_layers.end(), [&](const auto& entry) { return entry.second.instance.ptr() == instance; });
}

void FlashDisplayList::replaceInstance(Layer& layer, FlashCharacterInstance* instance)
{
	const Ref<FlashCharacterInstance> old = layer.instance;
	layer.instance = instance;
	if (old && old.ptr() != instance && !hasInstance(old))
		old->detach();
}

}
