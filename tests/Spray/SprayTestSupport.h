#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Memory/AlignedArray.h"
#include "Core/Ref.h"
#include "Spray/Effect.h"
#include "Spray/EffectLayer.h"
#include "Spray/Emitter.h"
#include "Spray/EmitterInstance.h"
#include "Spray/Point.h"
#include "Spray/Sources/PointSource.h"

namespace korvane::spray::test
{

//! A point source at the origin with the given rate, life span and speed.
inline Ref<PointSource> pointSource(float rate, float maxAge = 1.0f, float speed = 0.0f)
{
	Ref<PointSource> source = new PointSource();
	source->setRate(rate);
	source->ranges().age = Range(maxAge, maxAge);
	source->ranges().velocity = Range(speed, speed);
	return source;
}

inline Ref<Emitter> emitterWith(Source* source)
{
	Ref<Emitter> emitter = new Emitter();
	emitter->setSource(source);
	return emitter;
}

//! An effect of one layer over [time, time + duration] with the emitter.
inline Ref<Effect> oneLayerEffect(Emitter* emitter, float time, float duration)
{
	Ref<Effect> effect = new Effect();
	effect->addLayer(new EffectLayer(time, duration, emitter));
	return effect;
}

//! One particle with every field set, for the modifiers and the renderer.
inline Point particle(const Vector4& position, const Vector4& velocity = Vector4(), float size = 1.0f)
{
	Point point;
	point.position = position;
	point.velocity = velocity;
	point.color = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
	point.inverseMass = 1.0f;
	point.maxAge = 1.0f;
	point.size = size;
	return point;
}

inline AlignedArray<Point> pointsOf(std::initializer_list<Point> points)
{
	AlignedArray<Point> array;
	for (const Point& point : points)
		array.push_back(point);
	return array;
}

//! The particle's fields, without the padding after them.
inline std::array<float, 19> fieldsOf(const Point& p)
{
	return { p.position.x, p.position.y, p.position.z, p.position.w, p.velocity.x, p.velocity.y, p.velocity.z, p.velocity.w,
		p.color.x, p.color.y, p.color.z, p.color.w, p.orientation, p.angularVelocity, p.inverseMass, p.age, p.maxAge, p.size, p.random };
}

//! Every field holds the same bits.
inline bool bitwiseEqual(const Point& a, const Point& b)
{
	const std::array<float, 19> fa = fieldsOf(a);
	const std::array<float, 19> fb = fieldsOf(b);
	return std::memcmp(fa.data(), fb.data(), sizeof(fa)) == 0;
}

//! Every float of every particle is finite.
inline bool allFinite(const AlignedArray<Point>& points)
{
	for (const Point& p : points)
	{
		for (float value : fieldsOf(p))
		{
			if (!std::isfinite(value))
				return false;
		}
	}
	return true;
}

//! Runs updates of one emitter instance with a fixed step; returns the particle count after each.
inline std::vector<uint32_t> runUpdates(EmitterInstance* instance, EmitterUpdateContext& context, uint32_t updates, bool emit, bool singleShot)
{
	std::vector<uint32_t> counts;
	for (uint32_t i = 0; i < updates; ++i)
	{
		instance->update(context, Transform::identity(), emit, singleShot);
		instance->sync();
		counts.push_back(instance->getPoints().size());
	}
	return counts;
}

}
