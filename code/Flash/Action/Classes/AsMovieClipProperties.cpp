/*
 * Gives scripts a live view of a sprite instance: a read computes its value from the clip at that
 * moment, and nothing is cached here. addProperties ties names to natives on the prototype, and a
 * native finds its clip from the call's "this" through clipOf. Setters of position, scale,
 * rotation and size go through changeTransform, which splits the matrix into Decomposed parts,
 * swaps one and writes the composed matrix back. The scale and rotation getters use the same
 * split, so they report the parts a later write starts from. Units are converted in the natives,
 * not in Decomposed.
 */
#include <cmath>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsMovieClip.h"
#include "Flash/Action/Classes/Transform.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"

// The properties of the MovieClip prototype: a getter and a setter native each.

namespace korvane::flash
{
namespace
{

constexpr float c_pi = 3.1415927f;
constexpr float c_degreesPerRadian = 57.295776f;
constexpr float c_radiansPerDegree = 0.017453292f;

// Null when "this" is not a sprite instance. Callers must test for it and then leave ca.ret alone,
// which is how a call on a foreign object yields undefined.
FlashSpriteInstance* clipOf(const CallArgs& ca)
{
	return checkedCast<FlashSpriteInstance>(static_cast<Object*>(ca.self));
}

/*! A clip's matrix as x and y scale, rotation and translation. Rows (a, b, tx), (c, d, ty): the
 * scales are the lengths of the rows, the angle comes from the first row; any shear is lost when
 * the parts are put together again.
 */
struct Decomposed
{
	// The scales are plain factors (1 is 100 percent), the rotation is in radians and the
	// translation in twips, the units of the matrix itself.
	float scaleX;
	float scaleY;
	float rotation;
	float tx;
	float ty;

	explicit Decomposed(const Matrix33& m)
	:	scaleX(std::sqrt(m[0] * m[0] + m[1] * m[1]))
	,	scaleY(std::sqrt(m[3] * m[3] + m[4] * m[4]))
	,	rotation(0.0f)
	,	tx(m[2])
	,	ty(m[5])
	{
		// A first row of zero length has no direction: the division below would be 0/0 and put NaN
		// into the matrix, so the rotation stays 0 for it.
		if (m[0] != 0.0f || m[1] != 0.0f)
		{
			// asin only covers -90 to 90 degrees, so the sign of m[0] picks the half of the
			// circle. At scale 1 and 120 degrees the row is (-0.5, -0.866): asin gives 60, and 180
			// - 60 restores 120.
			const float angle = std::asin(-m[1] / scaleX);
			rotation = m[0] > 0.0f ? angle : c_pi - angle;
		}
	}

	//! Translation × scale × rotation.
	Matrix33 compose() const
	{
		// Each scale multiplies a whole row of the rotation, and since cos² + sin² is 1, the
		// constructor gets it back as the length of that row. The order of the terms and the minus
		// sign must match the asin(-m[1]) there.
		const float c = std::cos(rotation);
		const float s = std::sin(rotation);
		return Matrix33(scaleX * c, -scaleX * s, tx, scaleY * s, scaleY * c, ty, 0.0f, 0.0f, 1.0f);
	}
};

// Decomposes the clip's matrix, lets the change replace one part, and writes the composed matrix back.
template <typename Change>
void changeTransform(CallArgs& ca, Change change)
{
	FlashSpriteInstance* clip = clipOf(ca);
	if (!clip)
		return;
	Decomposed parts(clip->getTransform());
	// The argument is converted here for every setter, also for the width and height ones, whose
	// change ignores it and uses a scale worked out beforehand.
	change(parts, ca.args[0].asNumber());
	clip->setTransform(parts.compose());
}

// A size from the bounds: the width in pixels of the clip's rectangle in its parent's space.
float boundsWidth(const SwfRect& bounds)
{
	return (bounds.xmax - bounds.xmin) * 0.05f;
}

// Same rule as boundsWidth: twips to pixels, so a rectangle from ymin 100 to ymax 500 is 20 pixels
// high.
float boundsHeight(const SwfRect& bounds)
{
	return (bounds.ymax - bounds.ymin) * 0.05f;
}

// Scale that makes a local extent the wanted size; false when the extent is empty or not finite.
bool scaleFor(float wanted, float localExtent, float& outScale)
{
	// The extent is in pixels here. Without this test an empty clip would get an infinite or NaN
	// scale; on false outScale is untouched and the caller must leave the clip as it is.
	if (!std::isfinite(localExtent) || std::fabs(localExtent) <= 0.000001f)
		return false;
	// A wanted size of 50 on a local extent of 200 gives 0.25, a factor and not a percentage.
	outScale = wanted / localExtent;
	return true;
}

}

void AsMovieClip::addProperties(ActionObject* prototype)
{
	// Rows with MovieClip_empty as the setter are read-only in effect: the write is taken by a
	// native that does nothing, so no plain member is made, unlike "transform" below.
	const struct
	{
		const wchar_t* name;
		void (AsMovieClip::*getter)(CallArgs&);
		void (AsMovieClip::*setter)(CallArgs&);
	} properties[] = {
		{ L"_x", &AsMovieClip::MovieClip_get_x, &AsMovieClip::MovieClip_set_x },
		{ L"_y", &AsMovieClip::MovieClip_get_y, &AsMovieClip::MovieClip_set_y },
		{ L"_xscale", &AsMovieClip::MovieClip_get_xscale, &AsMovieClip::MovieClip_set_xscale },
		{ L"_yscale", &AsMovieClip::MovieClip_get_yscale, &AsMovieClip::MovieClip_set_yscale },
		{ L"_rotation", &AsMovieClip::MovieClip_get_rotation, &AsMovieClip::MovieClip_set_rotation },
		{ L"_width", &AsMovieClip::MovieClip_get_width, &AsMovieClip::MovieClip_set_width },
		{ L"_height", &AsMovieClip::MovieClip_get_height, &AsMovieClip::MovieClip_set_height },
		{ L"_alpha", &AsMovieClip::MovieClip_get_alpha, &AsMovieClip::MovieClip_set_alpha },
		{ L"_visible", &AsMovieClip::MovieClip_get_visible, &AsMovieClip::MovieClip_set_visible },
		{ L"_name", &AsMovieClip::MovieClip_get_name, &AsMovieClip::MovieClip_set_name },
		{ L"_currentframe", &AsMovieClip::MovieClip_get_currentframe, &AsMovieClip::MovieClip_set_currentframe },
		{ L"_framesloaded", &AsMovieClip::MovieClip_get_framesloaded, &AsMovieClip::MovieClip_empty },
		{ L"_parent", &AsMovieClip::MovieClip_get_parent, &AsMovieClip::MovieClip_empty },
		{ L"_quality", &AsMovieClip::MovieClip_get_quality, &AsMovieClip::MovieClip_empty },
		{ L"_xmouse", &AsMovieClip::MovieClip_get_xmouse, &AsMovieClip::MovieClip_empty },
		{ L"_ymouse", &AsMovieClip::MovieClip_get_ymouse, &AsMovieClip::MovieClip_empty },
	};
	for (const auto& entry : properties)
		prototype->addProperty(entry.name, createNativeMethod(this, entry.getter), createNativeMethod(this, entry.setter));

	// Read-only: no setter, so a write makes a plain member that the getter hides.
	prototype->addProperty(L"transform", createNativeMethod(this, &AsMovieClip::MovieClip_get_transform), nullptr);

	// Known names without a value behind them. They include _totalframes and _target, so a script
	// that reads those gets undefined, while _framesloaded above does give a frame count.
	const wchar_t* const emptyProperties[] = {
		L"blendMode", L"cacheAsBitmap", L"_droptarget", L"enabled", L"filters", L"focusEnabled", L"_focusrect",
		L"forceSmoothing", L"_highquality", L"hitArea", L"_lockroot", L"menu", L"opaqueBackground", L"scale9Grid",
		L"scrollRect", L"_soundbuftime", L"tabChildren", L"tabEnabled", L"tabIndex", L"_target", L"_totalframes",
		L"trackAsMenu", L"_url", L"useHandCursor"
	};
	for (const wchar_t* name : emptyProperties)
		prototype->addProperty(name, createNativeMethod(this, &AsMovieClip::MovieClip_empty), createNativeMethod(this, &AsMovieClip::MovieClip_empty));
}

void AsMovieClip::MovieClip_get_x(CallArgs& ca)
{
	// Element 2 is the x translation in twips; it is read straight from the matrix because no
	// split is needed for it.
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(clip->getTransform()[2] * 0.05f);
}

void AsMovieClip::MovieClip_set_x(CallArgs& ca)
{
	// 12.5 pixels are stored as 250 twips. Even a plain move rebuilds the whole matrix from its
	// parts, so scale and rotation come back recomputed, not bit for bit.
	changeTransform(ca, [](Decomposed& parts, float value) { parts.tx = value * 20.0f; });
}

void AsMovieClip::MovieClip_get_y(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(clip->getTransform()[5] * 0.05f);
}

void AsMovieClip::MovieClip_set_y(CallArgs& ca)
{
	changeTransform(ca, [](Decomposed& parts, float value) { parts.ty = value * 20.0f; });
}

void AsMovieClip::MovieClip_get_xscale(CallArgs& ca)
{
	// The scale is a row length, so the percentage read is not negative: a first row of (0, -2)
	// reads as 200.
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(Decomposed(clip->getTransform()).scaleX * 100.0f);
}

void AsMovieClip::MovieClip_set_xscale(CallArgs& ca)
{
	// 150 percent becomes the factor 1.5. The other scale, the rotation and the translation are
	// carried over from the current matrix.
	changeTransform(ca, [](Decomposed& parts, float value) { parts.scaleX = value * 0.01f; });
}

void AsMovieClip::MovieClip_get_yscale(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(Decomposed(clip->getTransform()).scaleY * 100.0f);
}

void AsMovieClip::MovieClip_set_yscale(CallArgs& ca)
{
	changeTransform(ca, [](Decomposed& parts, float value) { parts.scaleY = value * 0.01f; });
}

void AsMovieClip::MovieClip_get_rotation(CallArgs& ca)
{
	// The result lies between -90 and 270 degrees, following the two asin branches in Decomposed,
	// so 300 degrees reads back as -60.
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(Decomposed(clip->getTransform()).rotation * c_degreesPerRadian);
}

void AsMovieClip::MovieClip_set_rotation(CallArgs& ca)
{
	// The angle is not brought into one turn first; sine and cosine in compose do that, so 450
	// gives the same matrix as 90 up to rounding.
	changeTransform(ca, [](Decomposed& parts, float value) { parts.rotation = value * c_radiansPerDegree; });
}

void AsMovieClip::MovieClip_get_width(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(boundsWidth(clip->getBounds()));
}

void AsMovieClip::MovieClip_set_width(CallArgs& ca)
{
	// The scale comes from the clip's local bounds, not from the parent-space bounds the getter
	// measures, so the old scale has no influence: 200 pixels wide locally and set to 50 gives
	// scaleX 0.25 whatever it was before.
	FlashSpriteInstance* clip = clipOf(ca);
	float scale = 0.0f;
	if (clip && scaleFor(ca.args[0].asNumber(), boundsWidth(clip->getLocalBounds()), scale))
		changeTransform(ca, [&](Decomposed& parts, float /*value*/) { parts.scaleX = scale; });
}

void AsMovieClip::MovieClip_get_height(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(boundsHeight(clip->getBounds()));
}

void AsMovieClip::MovieClip_set_height(CallArgs& ca)
{
	// As for the width, but only scaleY is replaced, so the proportions change unless the script
	// sets both sizes.
	FlashSpriteInstance* clip = clipOf(ca);
	float scale = 0.0f;
	if (clip && scaleFor(ca.args[0].asNumber(), boundsHeight(clip->getLocalBounds()), scale))
		changeTransform(ca, [&](Decomposed& parts, float /*value*/) { parts.scaleY = scale; });
}

void AsMovieClip::MovieClip_get_alpha(CallArgs& ca)
{
	// The multiplier is a fraction: 0.5 reads as 50.
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(clip->getColorTransform().alphaMul * 100.0f);
}

void AsMovieClip::MovieClip_set_alpha(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
	{
		// Works on a copy and replaces only the alpha multiplier, so the rest of the colour
		// transform survives. Nothing is limited here: 150 is stored as 1.5.
		SwfCxTransform cxform = clip->getColorTransform();
		cxform.alphaMul = ca.args[0].asNumber() * 0.01f;
		clip->setColorTransform(cxform);
	}
}

void AsMovieClip::MovieClip_get_visible(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(clip->isVisible());
}

void AsMovieClip::MovieClip_set_visible(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		clip->setVisible(ca.args[0].asBoolean());
}

void AsMovieClip::MovieClip_get_name(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(clip->getName());
}

void AsMovieClip::MovieClip_set_name(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		clip->setName(ca.args[0].asString());
}

void AsMovieClip::MovieClip_get_currentframe(CallArgs& ca)
{
	// The clip counts frames from 0 and scripts from 1, so the first frame reads as 1.
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(float(clip->getCurrentFrame() + 1));
}

void AsMovieClip::MovieClip_set_currentframe(CallArgs& ca)
{
	FlashSpriteInstance* clip = clipOf(ca);
	// Truncated and taken as unsigned: a negative number wraps above the last frame and is limited to it.
	const uint32_t number = uint32_t(uint64_t(truncateToInt64(ca.args[0].asNumber())));
	// Zero must be kept out, as number - 1 would wrap to 4294967295. It also covers fractions
	// below one: 0.5 truncates to 0 and is ignored, while 2.9 goes to frame index 1.
	if (clip && number != 0)
		clip->gotoFrame(number - 1);
}

void AsMovieClip::MovieClip_get_framesloaded(CallArgs& ca)
{
	// Gives the full frame count, so scripts that wait for frames to load can go on at once.
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(float(clip->getFrameCount()));
}

void AsMovieClip::MovieClip_get_parent(CallArgs& ca)
{
	// A clip without a parent answers null, which a script can tell from the undefined of a "this"
	// that is no clip.
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = clip->getParent() ? ActionValue(clip->getParent()) : ActionValue(nullptr);
}

void AsMovieClip::MovieClip_get_quality(CallArgs& ca)
{
	// The clip is only tested for, not asked: the answer is the same fixed text for any clip.
	if (clipOf(ca))
		ca.ret = ActionValue(L"BEST");
}

void AsMovieClip::MovieClip_get_xmouse(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(float(clip->getMouseX()));
}

void AsMovieClip::MovieClip_get_ymouse(CallArgs& ca)
{
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(float(clip->getMouseY()));
}

void AsMovieClip::MovieClip_get_transform(CallArgs& ca)
{
	// A new Transform is made on each read, so two reads give two objects, both made for the same
	// clip.
	if (FlashSpriteInstance* clip = clipOf(ca))
		ca.ret = ActionValue(Ref<Transform>(new Transform(clip)));
}

}
