#pragma once

#include <cstdint>
#include <vector>
#include "Core/Memory/AlignedArray.h"
#include "Flash/FlashCharacter.h"
#include "Flash/FlashFillStyle.h"
#include "Flash/FlashLineStyle.h"
#include "Flash/Path.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

/*! The start shape of a morph (DefineMorphShape 1 and 2); the end shape and the ratio are not kept.
 */
class FlashMorphShape : public FlashCharacter
{
	KORVANE_RTTI_CLASS;

public:
	explicit FlashMorphShape(uint16_t id);

	Ref<FlashCharacterInstance> createInstance(ActionContext* context, FlashCharacterInstance* parent) override;

	//! False only when a fill style of a new-styles record cannot be converted.
	bool create(const SwfRect& shapeBounds, const SwfStyles& styles, const SwfShapeRecord* records, uint32_t recordCount);

	const SwfRect& getShapeBounds() const { return m_shapeBounds; }

	const std::vector<Path>& getPaths() const { return m_paths; }

	const AlignedArray<FlashFillStyle>& getFillStyles() const { return m_fillStyles; }

	const AlignedArray<FlashLineStyle>& getLineStyles() const { return m_lineStyles; }

private:
	SwfRect m_shapeBounds;
	std::vector<Path> m_paths;
	AlignedArray<FlashFillStyle> m_fillStyles;
	AlignedArray<FlashLineStyle> m_lineStyles;
};

}
