#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/FlashFrame.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

class ActionContext;
class FlashCharacter;
class FlashCharacterInstance;

/*! The layers of one movie clip, by depth, each holding at most one character instance, and the
 * background colour its frames set. The clip applies its timeline's frames here; scripts place,
 * swap and remove instances; the renderer walks the layers back to front.
 *
 * Depths from SWF records are stored as their value minus DepthOffset, so timeline depths 1 to
 * 65535 become keys -16383 to 49151; depths that scripts use are keys as they are. Layers a
 * script placed are immutable: a replay of the timeline keeps them.
 *
 * An instance the list lets go of (removed, replaced, dropped by a replay) is detached (see
 * FlashCharacterInstance). Scripts may change the layers while the clip walks them: walks take
 * the instances first (getInstances) and skip those removed meanwhile.
 *
 * Beside the layers the list keeps where each of its instances lies and which layers hold an
 * instance of each name (names change through FlashCharacterInstance::setName, which tells the
 * lists that hold the instance), so that a lookup by name or by instance walks no layers however
 * many a clip has. Names are found by their hash: a look-up costs the name's length once, however
 * many names share a long start. The index keeps no copy of a name: its key views the name of an
 * instance it lists.
 */
class FlashDisplayList : public Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr int32_t DepthOffset = 0x4000;

	struct Layer
	{
		uint16_t id = 0;
		Ref<FlashCharacterInstance> instance;
		//! When not 0, the instance masks the layers above it up to this depth (a key).
		int32_t clipDepth = 0;
		bool immutable = false;
		bool collect = false;
	};

	using LayerMap = std::map<int32_t, Layer>;

	//! New instances are created in the context, whose movie is the character dictionary.
	explicit FlashDisplayList(ActionContext* context);

	~FlashDisplayList() override;

	//! White background, no layers.
	void reset();

	const SwfColor& getBackgroundColor() const { return m_backgroundColor; }

	const LayerMap& getLayers() const { return m_layers; }

	//! Marks every layer for collection before a replay of the timeline.
	void beginUpdate();

	//! Applies a frame's remove and place records; new instances get the owner as their parent.
	void updateFrame(FlashCharacterInstance* owner, const FlashFrame* frame);

	//! Drops the layers still marked and not placed by a script.
	void endUpdate();

	//! A script's placement: the layer at depth (created when absent) gets the id and the instance, and becomes immutable.
	void showObject(int32_t depth, uint16_t id, FlashCharacterInstance* instance);

	//! Removes every layer that holds the instance.
	void removeObject(const FlashCharacterInstance* instance);

	//! Exchanges the whole contents of two layers; either is created when absent.
	void swap(int32_t depth1, int32_t depth2);

	//! Key of the first layer that holds the instance; 0 when none does.
	int32_t getObjectDepth(const FlashCharacterInstance* instance) const;

	//! One more than the largest key, but at least 0; a layer at INT32_MAX gives INT32_MAX.
	int32_t getNextHighestDepth() const;

	//! The first layer in ascending depth whose instance has exactly that name; the end when none has.
	LayerMap::const_iterator findByName(const std::wstring& name) const;

	//! The instances in ascending depth, held, for a walk during which scripts may change the layers.
	void getInstances(std::vector<Ref<FlashCharacterInstance>>& outInstances) const;

	/*! Teardown of a movie: the layers go at once, and with them every instance they held, which
	 * counts as removed through its parent, the list's `owner`, being torn down. The instances are
	 * taken off as work of a teardown is done (ActionObject::leaveWork), while there is time, the
	 * rest at later frame starts: each forgets the list and is torn down (FlashCharacterInstance::
	 * destroy, through its dropReferences) as a release of many objects is (ActionObject::
	 * dropWhenReleased). The indices go whole, not name by name. So the teardown takes the same
	 * bounded time whatever the names, however many layers, and whatever the instances hold. The
	 * owner is held until the last instance has forgotten the list.
	 */
	void destroy(const Object* owner);

private:
	friend class FlashCharacterInstance;

	using Depths = std::set<int32_t>;

	struct Named
	{
		Depths depths;
		// The instance whose name the key views, one of those at the depths.
		const FlashCharacterInstance* keyHolder = nullptr;
	};

	using NameIndex = std::unordered_map<std::wstring_view, Named>;

	using DepthsOf = std::unordered_map<const FlashCharacterInstance*, Depths>;

	// The layers and indices of a list torn down, taken off in pieces.
	class LeftLayers;

	// Takes the layer out of the map first, then detaches its instance.
	void removeLayer(LayerMap::iterator it);

	bool hasInstance(const FlashCharacterInstance* instance) const;

	// The instance at depth leaves it for another one (or none); the layer is made when absent.
	void replaceInstance(int32_t depth, FlashCharacterInstance* instance);

	void applyPlace(FlashCharacterInstance* owner, const FlashFrame::PlaceObject& place);

	// A new instance of the character, one of the context's objects.
	Ref<FlashCharacterInstance> makeInstance(FlashCharacter* character, FlashCharacterInstance* owner) const;

	// The layer at depth has taken the instance, or let go of it: the indices follow.
	void enter(int32_t depth, FlashCharacterInstance* instance);

	void leave(int32_t depth, FlashCharacterInstance* instance);

	// The instance is at none of the entry's depths any more: the entry goes when it has none, else
	// its key views the name of an instance still there.
	void leftName(NameIndex::iterator named, const FlashCharacterInstance* instance);

	// For the instance's setName: its layers leave its old name's entry, then join the new one's.
	void unindexName(const FlashCharacterInstance* instance);

	void indexName(const FlashCharacterInstance* instance);

	Ref<ActionContext> m_context;
	SwfColor m_backgroundColor;
	LayerMap m_layers;
	// The depths of the layers that hold each instance, and of those whose instance has each name.
	DepthsOf m_depthsOf;
	NameIndex m_depthsNamed;
};

}
