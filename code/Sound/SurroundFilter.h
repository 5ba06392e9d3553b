#pragma once

#include <atomic>
#include "Core/Math/Vector4.h"
#include "Core/Ref.h"
#include "Sound/IFilter.h"
#include "Sound/SurroundEnvironment.h"

namespace korvane::sound
{

/*! Places a sound at a world position: mixes the block down to one signal, puts it on two
 * speakers (stereo) or six (full surround, the driver's channel order) and gives each speaker a
 * gain from the sound's direction and distance as the environment's listener sees it. The
 * position is set on the main thread and read by the mixer, one atomic float per component.
 * Blocks longer than the state's 4096 samples are cut to 4096.
 */
class SurroundFilter : public IFilter
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t StateSamples = 4096;

	explicit SurroundFilter(SurroundEnvironment* environment);

	void setSpeakerPosition(const Vector4& position);

	Vector4 getSpeakerPosition() const;

	Ref<IFilterState> createInstance() const override;

	void apply(const ISoundMixer* mixer, IFilterState* state, SampleBlock& block) const override;

	bool serialize(ISerializer& serializer) override;

private:
	Ref<SurroundEnvironment> m_environment;
	std::atomic<float> m_speakerPosition[4];
};

}
