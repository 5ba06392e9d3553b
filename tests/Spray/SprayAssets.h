/*
 * Builds a complete spray effect in memory for tests that need recognisable settings on every
 * part. It fills eight sources first, then walks them in a fixed order, wrapping each in an
 * emitter with six modifier objects of its own and adding that emitter as a layer. One running
 * time value drives both the layer start and the source rate, so no two layers look alike.
 */
#pragma once

#include "Core/Guid.h"
#include "Spray/Effect.h"
#include "Spray/Modifiers/DragModifier.h"
#include "Spray/Modifiers/GravityModifier.h"
#include "Spray/Modifiers/IntegrateModifier.h"
#include "Spray/Modifiers/PlaneCollisionModifier.h"
#include "Spray/Modifiers/SizeModifier.h"
#include "Spray/Modifiers/VortexModifier.h"
#include "Spray/Sources/BoxSource.h"
#include "Spray/Sources/ConeSource.h"
#include "Spray/Sources/DiscSource.h"
#include "Spray/Sources/PointSetSource.h"
#include "Spray/Sources/PointSource.h"
#include "Spray/Sources/QuadSource.h"
#include "Spray/Sources/SphereSource.h"
#include "Spray/Sources/SplineSource.h"

namespace korvane::spray::test
{

/*! An effect with a layer for every source kind, the emitters sharing all six modifier kinds, every
 * member away from its default; the shader and point set under the GUIDs given.
 */
inline Ref<Effect> everyKindEffect(const Guid& shader, const Guid& pointSet)
{
	Ref<BoxSource> box = new BoxSource();
	box->setBox(Vector4(1, 2, 3, 1), Vector4(4, 5, 6, 0));
	box->ranges().size = Range(0.25f, 0.75f);
	Ref<DiscSource> disc = new DiscSource();
	disc->setDisc(Vector4(0, 1, 0, 1), Vector4(0, 0, 1, 0), Range(0.5f, 1.5f));
	Ref<PointSetSource> set = new PointSetSource();
	set->setPointSet(pointSet);
	set->setOffset(Vector4(0, 0, 1, 0));
	Ref<SplineSource> spline = new SplineSource();
	spline->addKey(0.0f, Vector4(0, 0, 0, 1));
	spline->addKey(2.0f, Vector4(1, 2, 3, 1));
	spline->setMode(SplineSource::MdSequential, 0.5f);
	Ref<PointSource> point = new PointSource();
	point->setPosition(Vector4(7, 8, 9, 1));
	Ref<ConeSource> cone = new ConeSource();
	cone->setCone(Vector4(0, 0, 0, 1), Vector4(1, 0, 0, 0), 0.25f, 0.5f);
	Ref<SphereSource> sphere = new SphereSource();
	sphere->setSphere(Vector4(0, 0, 1, 1), Range(2.0f, 3.0f));
	Ref<QuadSource> quad = new QuadSource();
	quad->setQuad(Vector4(1, 1, 1, 1), Vector4(2, 0, 0, 0), Vector4(0, 0, 2, 0), Vector4(0, 1, 0, 0));

	Ref<Effect> effect = new Effect();
	effect->setDuration(4.0f);
	effect->setLoop(1.0f, 3.0f);
	float time = 0.0f;
	/* The list holds plain pointers, so the Refs above must live through the loop. Its order is
	   the layer order, box first and quad last. */
	for (Source* source : std::initializer_list<Source*>{ box, disc, set, spline, point, cone, sphere, quad })
	{
		/* Steps of 0.5 are exact in a float, so rates run from 25.0 for box to 28.5 for quad
		   without rounding. */
		source->setRate(25.0f + time);
		Ref<Emitter> emitter = new Emitter();
		emitter->setSource(source);
		emitter->addModifier(new GravityModifier(Vector4(0, -9.81f, 0, 0), false));
		emitter->addModifier(new SizeModifier(0.5f));
		emitter->addModifier(new PlaneCollisionModifier(0.75f));
		emitter->addModifier(new DragModifier(0.25f, 0.125f));
		emitter->addModifier(new IntegrateModifier(1.5f));
		emitter->addModifier(new VortexModifier(Vector4(0, 1, 0, 0), 1, 2, 3, 4, false));
		emitter->setShader(shader);
		emitter->setMiddleAge(0.3f);
		emitter->setWarmUp(0.5f);
		/* Box (0.0) and disc (0.5) start before 1.0 and get duration 0, the others 2. The quad
		   layer spans 3.5 to 5.5, past the effect's duration of 4. */
		effect->addLayer(new EffectLayer(time, time < 1.0f ? 0.0f : 2.0f, emitter));
		time += 0.5f;
	}
	return effect;
}

}
