#pragma once

#include <cstdint>
#include <map>
#include <string>
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

class FlashBitmap;
class FlashCharacter;
class FlashFont;
class FlashSprite;
class FlashSpriteInstance;
class IActionVM;

/*! A loaded SWF movie: the header's frame bounds, the root sprite (the main timeline, id 0, not
 * in the character dictionary), the separate dictionaries of characters, fonts and bitmaps, and
 * the exported names. A later definition under an id replaces the earlier one.
 */
class FlashMovie : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Pixels that a movie's bitmaps may hold together; the bitmap tags refuse a bitmap beyond it.
	static constexpr uint64_t MaxBitmapPixelCount = 64 * 1024 * 1024;

	FlashMovie(const SwfRect& frameBounds, FlashSprite* movieClip);

	~FlashMovie() override;

	void defineFont(uint16_t id, FlashFont* font);

	void defineBitmap(uint16_t id, FlashBitmap* bitmap);

	void defineCharacter(uint16_t id, FlashCharacter* character);

	void setExport(const std::wstring& name, uint16_t id);

	FlashFont* getFont(uint16_t id) const;

	FlashBitmap* getBitmap(uint16_t id) const;

	FlashCharacter* getCharacter(uint16_t id) const;

	//! Exact, case-sensitive match.
	bool findExportId(const std::wstring& name, uint16_t& outId) const;

	//! The first name in name order exported under the id.
	bool getExportName(uint16_t id, std::wstring& outName) const;

	const SwfRect& getFrameBounds() const { return m_frameBounds; }

	FlashSprite* getMovieClip() const { return m_movieClip; }

	/*! The root clip of a new play of this movie: a new global object and script context of this
	 * movie and the interpreter, the root sprite's instance in it (showing frame 0), and the
	 * global members "_root" and "_level0" naming it.
	 */
	Ref<FlashSpriteInstance> createMovieClipInstance(IActionVM* vm);

	const std::map<uint16_t, Ref<FlashFont>>& getFonts() const { return m_fonts; }

	const std::map<uint16_t, Ref<FlashBitmap>>& getBitmaps() const { return m_bitmaps; }

	//! Pixels of all bitmaps defined so far.
	uint64_t getBitmapPixelCount() const { return m_bitmapPixelCount; }

	const std::map<uint16_t, Ref<FlashCharacter>>& getCharacters() const { return m_characters; }

	const std::map<std::wstring, uint16_t>& getExports() const { return m_exports; }

	//! A number no other movie of the process has, unlike the movie's address, which a later movie may take.
	uint64_t getSerial() const { return m_serial; }

private:
	uint64_t m_serial;
	SwfRect m_frameBounds;
	Ref<FlashSprite> m_movieClip;
	std::map<uint16_t, Ref<FlashFont>> m_fonts;
	std::map<uint16_t, Ref<FlashBitmap>> m_bitmaps;
	uint64_t m_bitmapPixelCount = 0;
	std::map<uint16_t, Ref<FlashCharacter>> m_characters;
	std::map<std::wstring, uint16_t> m_exports;
};

}
