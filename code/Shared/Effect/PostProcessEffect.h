#pragma once

#include <atomic>
#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::world
{
class PostProcess;
}

namespace game
{

/*! Fades the blur of the post-processing chain ("FxBlur") between 0 and 1 over one second: on
 * while a pause or failure menu is up, off otherwise.
 *
 * The fade belongs to the main thread: setEnabled and update run there, once per state update.
 * update publishes the value it reached, and apply, which may run on the render thread, only
 * reads that value; so the render thread never races the main thread on the fade, and the blur
 * moves with the game's time, not with however many frames happen to be drawn.
 */
class PostProcessEffect : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	PostProcessEffect();

	//! Main thread. Switching back within a fade starts from the previous target, over a full second.
	void setEnabled(bool enabled);

	bool isEnabled() const { return m_enabled; }

	//! Main thread: advances the fade by the time step and publishes its value.
	void update(float deltaTime);

	//! Any thread: sets the chain's parameter to the value last published; nothing without a chain.
	void apply(korvane::world::PostProcess* postProcess) const;

	//! The value last published.
	float getValue() const { return m_value.load(std::memory_order_acquire); }

	int32_t getParameter() const { return m_parameter; }

private:
	int32_t m_parameter;
	bool m_enabled = false;
	float m_from = 0.0f;
	float m_to = 0.0f;
	float m_remaining = 0.0f;
	float m_duration = 0.0f;
	std::atomic<float> m_value{ 0.0f };
};

}
