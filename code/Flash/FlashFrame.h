/*
 * Describes a single timeline frame as data to be applied later. It is filled through the setters
 * and add methods, then read through const getters. Place and remove records sit in separate maps,
 * so the order in which a place and a remove were added is not kept; within each map, iteration
 * runs by ascending depth.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Core/Math/Matrix33.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionScript.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

/*! One frame of a timeline: what the display list changes when the frame is entered (place and
 * remove records keyed by depth, so a later record for a depth replaces the earlier one), an
 * optional background colour, an optional label and the frame's action blocks.
 */
class FlashFrame : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	struct PlaceObject
	{
		/* Tells which of the fields below were given a value; an unset flag means that the field
		   still holds its default and says nothing. The bit values are this struct's own and
		   differ from the order of the flag bits in the SWF tag. */
		enum Flags : uint16_t
		{
			PfHasBitmapCaching = 0x01,
			PfHasBlendMode = 0x02,
			PfHasFilterList = 0x04,
			PfHasClipActions = 0x08,
			PfHasClipDepth = 0x10,
			PfHasName = 0x20,
			PfHasRatio = 0x40,
			PfHasCxTransform = 0x80,
			PfHasMatrix = 0x100,
			PfHasCharacter = 0x200,
			PfHasMove = 0x400
		};

		/* A script with the mask of events it belongs to; the Ref keeps the script alive with the
		   record. */
		struct Event
		{
			uint32_t eventMask;
			Ref<ActionScript> script;
		};

		uint16_t flags = 0;
		uint16_t depth = 0;
		uint8_t bitmapCaching = 0;
		uint8_t blendMode = 0;
		std::vector<Event> events;
		uint16_t clipDepth = 0;
		std::wstring name;
		uint16_t ratio = 0;
		SwfCxTransform cxTransform;
		Matrix33 matrix;
		uint16_t characterId = 0;

		/* True when at least one bit of the argument is set, so passing two flags together asks
		   for either, not both. */
		bool has(uint16_t flag) const { return (flags & flag) != 0; }
	};

	struct RemoveObject
	{
		enum Flags : uint32_t
		{
			/* Tells a record that names a character from one that gives only a depth; without it
			   characterId is just the default 0. */
			RfHasCharacterId = 0x01
		};

		uint32_t flags = 0;
		uint16_t depth = 0;
		uint16_t characterId = 0;
	};

	FlashFrame();

	void setLabel(const std::wstring& label) { m_label = label; }

	const std::wstring& getLabel() const { return m_label; }

	void changeBackgroundColor(const SwfColor& color);

	bool hasBackgroundColorChange() const { return m_backgroundColorChange; }

	const SwfColor& getBackgroundColor() const { return m_backgroundColor; }

	void placeObject(const PlaceObject& placeObject);

	void removeObject(const RemoveObject& removeObject);

	void addActionScript(ActionScript* actionScript);

	const std::map<uint16_t, PlaceObject>& getPlaceObjects() const { return m_placeObjects; }

	const std::map<uint16_t, RemoveObject>& getRemoveObjects() const { return m_removeObjects; }

	const RefArray<ActionScript>& getActionScripts() const { return m_actionScripts; }

private:
	std::wstring m_label;
	bool m_backgroundColorChange = false;
	/* Meaningful only while m_backgroundColorChange is true. */
	SwfColor m_backgroundColor;
	std::map<uint16_t, PlaceObject> m_placeObjects;
	std::map<uint16_t, RemoveObject> m_removeObjects;
	RefArray<ActionScript> m_actionScripts;
};

}
