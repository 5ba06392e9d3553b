/*
 * Collects one frame's changes as they are recorded.
 */
#include "Flash/FlashFrame.h"

#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashFrame", FlashFrame, ActionObject)

FlashFrame::FlashFrame()
:	ActionObject(AsObject::getInstance())
{
}

void FlashFrame::changeBackgroundColor(const SwfColor& color)
{
	m_backgroundColorChange = true;
	m_backgroundColor = color;
}

void FlashFrame::placeObject(const PlaceObject& placeObject)
{
	// Replaces the whole record, not just the fields its flags name: two records for depth 5 leave
	// only the second. A remove record for that depth stays, being in another map.
	m_placeObjects[placeObject.depth] = placeObject;
}

void FlashFrame::removeObject(const RemoveObject& removeObject)
{
	m_removeObjects[removeObject.depth] = removeObject;
}

void FlashFrame::addActionScript(ActionScript* actionScript)
{
	m_actionScripts.push_back(actionScript);
}

}
