/*
 * Keeps a clip's layers in step with its timeline and with what scripts place, and maintains two
 * indices beside them, from instance to depths and from name to depths. A replay runs beginUpdate,
 * then updateFrame, then endUpdate, which drops what was not placed again. When a layer takes or
 * loses an instance, enter and leave keep the indices and the instance's m_holders in agreement;
 * an instance removed from its last layer is then detached. A teardown instead swaps everything
 * into LeftLayers, which takes it apart in steps.
 */
#include "Flash/FlashDisplayList.h"

#include <algorithm>
#include <memory>
#include "Core/Log/Log.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionObject.h"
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
	// Removing layer by layer also takes this list out of each instance's m_holders, whose plain
	// pointers would otherwise outlive it.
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

	// Removals come before placements, so a frame that does both at one depth ends with the new
	// object. SWF depth 1 is looked up as 1 - 16384 = -16383.
	for (const auto& [swfDepth, remove] : frame->getRemoveObjects())
	{
		const auto it = m_layers.find(int32_t(swfDepth) - DepthOffset);
		if (it == m_layers.end())
			continue;
		// A record that names a character removes just that one: naming 7, it leaves a layer whose
		// id is 9 alone.
		if ((remove.flags & FlashFrame::RemoveObject::RfHasCharacterId) && it->second.id != remove.characterId)
			continue;
		removeLayer(it);
	}

	for (const auto& [swfDepth, place] : frame->getPlaceObjects())
		applyPlace(owner, place);
}

Ref<FlashCharacterInstance> FlashDisplayList::makeInstance(FlashCharacter* character, FlashCharacterInstance* owner) const
{
	// The movie's own, as what its scripts make: a cycle a script closes through it goes with the rest.
	const ActionContext::ObjectScope scope(m_context);
	return character->createInstance(m_context, owner);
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
	// The same id keeps the instance already there, so placing a character again in a replay does
	// not lose the state scripts gave it.
	if (place.has(Place::PfHasCharacter) && place.characterId != layer.id)
	{
		FlashMovie* movie = checkedCast<FlashMovie>(m_context ? m_context->getMovie() : nullptr);
		FlashCharacter* character = movie ? movie->getCharacter(place.characterId) : nullptr;
		if (!character)
			scriptWarning(m_context, L"Unable to find character " + std::to_wstring(place.characterId) + L" in dictionary");
		else if (Ref<FlashCharacterInstance> instance = makeInstance(character, owner))
		{
			const Matrix33 transform = layer.instance ? layer.instance->getTransform() : Matrix33();
			// The map may have changed while the instance was made; find the layer again.
			m_layers[depth].id = place.characterId;
			replaceInstance(depth, instance);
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
	// The layer now belongs to the timeline: this replay's endUpdate keeps it, and a later replay
	// that does not place it again drops it.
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
	replaceInstance(depth, instance);
}

void FlashDisplayList::removeObject(const FlashCharacterInstance* instance)
{
	const auto found = m_depthsOf.find(instance);
	if (found == m_depthsOf.end())
		return;
	// A copy: each removal changes the entry.
	const Depths depths = found->second;
	// For an instance at depths 3 and 8, removing 3 leaves it on the stage because 8 still lists
	// it; removing 8 detaches it.
	for (const int32_t depth : depths)
	{
		const auto it = m_layers.find(depth);
		if (it != m_layers.end() && it->second.instance.ptr() == instance)
			removeLayer(it);
	}
}

void FlashDisplayList::swap(int32_t depth1, int32_t depth2)
{
	if (depth1 == depth2)
		return;
	// Both references stay good, since inserting into a std::map moves no element. Each instance
	// leaves its old depth in the indices before the contents change places and enters the new one
	// after. Nothing is detached: swapping 1 and 5 with an instance at 1 alone takes its depths
	// from {1} through none to {5}.
	Layer& layer1 = m_layers[depth1];
	Layer& layer2 = m_layers[depth2];
	if (layer1.instance)
		leave(depth1, layer1.instance);
	if (layer2.instance)
		leave(depth2, layer2.instance);
	std::swap(layer1, layer2);
	if (layer1.instance)
		enter(depth1, layer1.instance);
	if (layer2.instance)
		enter(depth2, layer2.instance);
}

int32_t FlashDisplayList::getObjectDepth(const FlashCharacterInstance* instance) const
{
	const auto found = m_depthsOf.find(instance);
	return found != m_depthsOf.end() ? *found->second.begin() : 0;
}

int32_t FlashDisplayList::getNextHighestDepth() const
{
	if (m_layers.empty())
		return 0;
	// With the single key -16383 the answer is 0; with 7 as the highest key it is 8.
	const int32_t highest = m_layers.rbegin()->first;
	// A layer at the largest depth (a script may swap one there) has no depth above it: that depth is answered.
	return highest < 0 ? 0 : highest == INT32_MAX ? INT32_MAX : highest + 1;
}

FlashDisplayList::LayerMap::const_iterator FlashDisplayList::findByName(const std::wstring& name) const
{
	const auto named = m_depthsNamed.find(std::wstring_view(name));
	return named != m_depthsNamed.end() ? m_layers.find(*named->second.depths.begin()) : m_layers.end();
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

/*! What a teardown took off a list: the instances forget the list, the name index goes, and the
 * layers let go of their instances, which are torn down as a release of many objects is. A look at
 * the time every few pieces: each costs a node or two.
 */
class FlashDisplayList::LeftLayers : public ActionObject::LeftWork
{
public:
	LeftLayers(FlashDisplayList* list, const Object* owner)
	:	m_list(list)
	,	m_owner(const_cast<Object*>(owner))
	,	m_context(list->m_context)
	{
		m_layers.swap(list->m_layers);
		m_depthsOf.swap(list->m_depthsOf);
		m_named.swap(list->m_depthsNamed);
		m_released.reserve(m_layers.size());
	}

	bool step() override
	{
		constexpr uint32_t c_piecesPerLook = 64;
		uint32_t pieces = 0;
		// The count runs across the three loops and starts afresh with each step, so a step breaks
		// off after 64 pieces at the earliest. 200 layers of distinct, differently named instances
		// make 600 pieces, and the time is looked at 9 times if it does not run out.
		const auto more = [&] { return ++pieces % c_piecesPerLook != 0 || ActionObject::hasReleaseTime(); };
		// The list is alive while its owner is: an instance renamed meanwhile finds it empty.
		while (!m_depthsOf.empty())
		{
			// This loop must come before the one that empties the layers: the keys of m_depthsOf
			// are plain pointers, and the references in m_layers keep the instances alive.
			std::vector<FlashDisplayList*>& holders = const_cast<FlashCharacterInstance*>(m_depthsOf.begin()->first)->m_holders;
			holders.erase(std::find(holders.begin(), holders.end(), m_list));
			m_depthsOf.erase(m_depthsOf.begin());
			if (!more())
				return false;
		}
		while (!m_named.empty())
		{
			m_named.erase(m_named.begin());
			if (!more())
				return false;
		}
		while (!m_layers.empty())
		{
			Layer& layer = m_layers.begin()->second;
			if (layer.instance)
			{
				// The flag is set directly, without the virtual detach and its work down the tree.
				// Each layer hands over its own reference, so an instance at two depths is listed
				// twice.
				layer.instance->m_detached = true;
				m_released.push_back(layer.instance.detach());
			}
			m_layers.erase(m_layers.begin());
			if (!more())
				return false;
		}
		ActionObject::dropWhenReleased(std::move(m_released), m_context, false);
		// Comes last, since letting go of the owner may end the list as well.
		m_owner = nullptr;
		return true;
	}

private:
	FlashDisplayList* m_list;
	Ref<Object> m_owner;
	Ref<ActionContext> m_context;
	LayerMap m_layers;
	DepthsOf m_depthsOf;
	NameIndex m_named;
	std::vector<const ActionObject*> m_released;
};

void FlashDisplayList::destroy(const Object* owner)
{
	m_backgroundColor = SwfColor();
	// The list is empty at once; what it held is taken off while the teardown has time, the rest in
	// later frames. Each instance's own layers go at its turn.
	if (m_layers.empty() && m_depthsOf.empty())
		return;
	ActionObject::leaveWork(std::make_unique<LeftLayers>(this, owner));
}

void FlashDisplayList::removeLayer(LayerMap::iterator it)
{
	// Held here because erasing the layer may drop the last reference, and detach is still to be
	// called once the layers and indices agree again.
	const Ref<FlashCharacterInstance> instance = it->second.instance;
	if (instance)
		leave(it->first, instance);
	m_layers.erase(it);
	// An instance still on another layer stays on the stage.
	if (instance && !hasInstance(instance))
		instance->detach();
}

bool FlashDisplayList::hasInstance(const FlashCharacterInstance* instance) const
{
	return m_depthsOf.count(instance) != 0;
}

void FlashDisplayList::replaceInstance(int32_t depth, FlashCharacterInstance* instance)
{
	Layer& layer = m_layers[depth];
	const Ref<FlashCharacterInstance> old = layer.instance;
	if (old.ptr() == instance)
		return;
	if (old)
		leave(depth, old);
	layer.instance = instance;
	if (instance)
		enter(depth, instance);
	if (old && !hasInstance(old))
		old->detach();
}

void FlashDisplayList::enter(int32_t depth, FlashCharacterInstance* instance)
{
	Depths& depths = m_depthsOf[instance];
	if (depths.empty())
		instance->m_holders.push_back(this);
	depths.insert(depth);
	// The key views this instance's name only when the entry is new. With two instances of the
	// same name entering at 2 and then 5, the depths grow from {2} to {2, 5} and the first stays
	// keyHolder.
	const auto [named, added] = m_depthsNamed.try_emplace(std::wstring_view(instance->getName()));
	if (added)
		named->second.keyHolder = instance;
	named->second.depths.insert(depth);
}

void FlashDisplayList::leave(int32_t depth, FlashCharacterInstance* instance)
{
	const auto found = m_depthsOf.find(instance);
	if (found == m_depthsOf.end() || found->second.erase(depth) == 0)
		return;
	// While the instance keeps another depth here, its name can go on serving as the key; leftName
	// is needed only once it has left them all.
	const bool stays = !found->second.empty();
	if (!stays)
	{
		m_depthsOf.erase(found);
		std::vector<FlashDisplayList*>& holders = instance->m_holders;
		holders.erase(std::find(holders.begin(), holders.end(), this));
	}
	const auto named = m_depthsNamed.find(std::wstring_view(instance->getName()));
	if (named == m_depthsNamed.end())
		return;
	named->second.depths.erase(depth);
	if (!stays)
		leftName(named, instance);
}

void FlashDisplayList::leftName(NameIndex::iterator named, const FlashCharacterInstance* instance)
{
	if (named->second.depths.empty())
	{
		m_depthsNamed.erase(named);
		return;
	}
	// Another instance's text backs the key, so it can stay. If instead the keyHolder leaves depth
	// 2 of {2, 5}, the key moves to the name of the instance at 5.
	if (named->second.keyHolder != instance)
		return;
	// Same name, same hash: the entry keeps its place, viewing the name of another instance.
	auto node = m_depthsNamed.extract(named);
	const FlashCharacterInstance* holder = m_layers.at(*node.mapped().depths.begin()).instance;
	node.key() = std::wstring_view(holder->getName());
	node.mapped().keyHolder = holder;
	m_depthsNamed.insert(std::move(node));
}

// Has to run while getName still gives the old name. The depths in m_depthsOf stay untouched,
// because indexName reads them to file the same layers under the new name.
void FlashDisplayList::unindexName(const FlashCharacterInstance* instance)
{
	const auto found = m_depthsOf.find(instance);
	const auto named = m_depthsNamed.find(std::wstring_view(instance->getName()));
	if (found == m_depthsOf.end() || named == m_depthsNamed.end())
		return;
	for (const int32_t depth : found->second)
		named->second.depths.erase(depth);
	leftName(named, instance);
}

void FlashDisplayList::indexName(const FlashCharacterInstance* instance)
{
	const auto found = m_depthsOf.find(instance);
	if (found == m_depthsOf.end())
		return;
	const auto [named, added] = m_depthsNamed.try_emplace(std::wstring_view(instance->getName()));
	if (added)
		named->second.keyHolder = instance;
	named->second.depths.insert(found->second.begin(), found->second.end());
}

}
