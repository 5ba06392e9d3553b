#include <cmath>
#include <benchmark/benchmark.h>
#include "Theater/TheaterController.h"
#include "Theater/Track.h"
#include "World/Entity/NullEntity.h"

namespace korvane::theater::bench
{

/*! One update of a controller with the given number of tracks of 20 keys each, every track with
 * an eased loop section and every other one looking at the next track's entity.
 */
void BM_TheaterUpdate(benchmark::State& state)
{
	const int32_t trackCount = int32_t(state.range(0));
	TransformPath path;
	for (int i = 0; i < 20; ++i)
	{
		TransformPath::Frame frame;
		frame.position = Vector4(float(i), std::sin(float(i)), float(i % 3), 1.0f);
		frame.orientation = Vector4(0.1f * float(i), 0.0f, 0.0f, 0.0f);
		path.insert(float(i), frame);
	}
	RefArray<world::NullEntity> entities;
	for (int32_t i = 0; i < trackCount; ++i)
		entities.push_back(new world::NullEntity(Transform()));
	RefArray<Track> tracks;
	for (int32_t i = 0; i < trackCount; ++i)
		tracks.push_back(new Track(entities[i], (i % 2 == 0) ? entities[(i + 1) % trackCount].ptr() : nullptr, path, 4.0f, 16.0f, 1.0f));
	Ref<TheaterController> controller = new TheaterController(0.0f, false, tracks);

	float time = 0.0f;
	for (auto _ : state)
	{
		time += 1.0f / 60.0f;
		controller->update(nullptr, time, 1.0f / 60.0f);
	}
	state.SetItemsProcessed(state.iterations() * trackCount);
}
BENCHMARK(BM_TheaterUpdate)->Arg(1)->Arg(100);

}
