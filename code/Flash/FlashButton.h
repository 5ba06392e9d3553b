#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Matrix33.h"
#include "Core/Ref.h"
#include "Flash/Action/ActionScript.h"
#include "Flash/FlashCharacter.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

//! A button character (DefineButton2): its layers per state and its condition actions, in tag order.
class FlashButton : public FlashCharacter
{
	KORVANE_RTTI_CLASS;

public:
	enum StateMask : uint8_t
	{
		SmHitTest = 1,
		SmDown = 2,
		SmOver = 4,
		SmUp = 8
	};

	struct ButtonLayer
	{
		uint8_t state = 0;
		uint16_t characterId = 0;
		uint16_t placeDepth = 0;
		Matrix33 placeMatrix;
		SwfCxTransform cxTransform;
	};

	struct ButtonCondition
	{
		uint16_t key = 0;
		uint16_t mask = 0;
		Ref<ActionScript> script;
	};

	explicit FlashButton(uint16_t id);

	//! A button instance with its layers' character instances; null beyond the instance limits.
	Ref<FlashCharacterInstance> createInstance(ActionContext* context, FlashCharacterInstance* parent) override;

	void addButtonLayer(const ButtonLayer& layer);

	void addButtonCondition(const ButtonCondition& condition);

	const std::vector<ButtonLayer>& getButtonLayers() const { return m_layers; }

	const std::vector<ButtonCondition>& getButtonConditions() const { return m_conditions; }

private:
	std::vector<ButtonLayer> m_layers;
	std::vector<ButtonCondition> m_conditions;
};

}
