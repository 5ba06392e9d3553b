/*
 * Keeps the current text of a placed field as lines and measures it in the movie's font. Both
 * setters work in the same order: build the new content, ask replaceHeldText whether the movie may
 * hold it, record the new length, then replace the lines under the lock. A refusal at an earlier
 * step therefore leaves lines and length as they were. Measuring takes the same lock while it
 * walks the lines.
 */
#include "Flash/FlashEditInstance.h"

#include <algorithm>
#include <utility>
#include "Core/Log/Log.h"
#include "Core/Thread/ScopedLock.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/Classes/AsTextField.h"
#include "Flash/FlashEdit.h"
#include "Flash/FlashFont.h"
#include "Flash/FlashMovie.h"
#include "Html/Document.h"
#include "Html/Text.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashEditInstance", FlashEditInstance, FlashCharacterInstance)

namespace
{

/*! The texts of an element's subtree in document order, walked without recursion. False when the
 * subtree nests deeper than the bound.
 */
bool collectText(const html::Element* element, std::wstring& outText)
{
	std::vector<std::pair<const html::Node*, int32_t>> pending;
	// Children are pushed last to first, so the first child is on top of the stack and document
	// order is kept.
	for (Ref<html::Node> child = element->getLastChild(); child; child = child->getPreviousSibling())
		pending.emplace_back(child, 1);
	while (!pending.empty())
	{
		// Copied out before the pop, which destroys the entry on the stack.
		const auto [node, depth] = pending.back();
		pending.pop_back();
		// Direct children have depth 1, so depth 64 is still accepted and 65 ends the walk;
		// outText then holds only part of the text.
		if (depth > FlashEditInstance::MaxHtmlNesting)
			return false;
		if (checkedCast<html::Text>(node))
			outText += node->getValue();
		for (Ref<html::Node> child = node->getLastChild(); child; child = child->getPreviousSibling())
			pending.emplace_back(child, depth + 1);
	}
	return true;
}

}

FlashEditInstance::FlashEditInstance(ActionContext* context, FlashCharacterInstance* parent, FlashEdit* edit, const std::wstring& initialText)
:	FlashCharacterInstance(context, AsTextField::getInstance(), parent)
,	m_edit(edit)
{
	// Without a character the text is taken as plain. The result is not passed on: if the initial
	// text is refused, the field starts with no lines.
	if (m_edit && m_edit->renderHtml())
		setHtmlText(initialText);
	else
		setText(initialText);
}

FlashEditInstance::~FlashEditInstance() = default;

bool FlashEditInstance::setText(const std::wstring& text)
{
	if (!replaceHeldText(m_linesLength, text.size()))
		return false;
	m_linesLength = text.size();
	ScopedLock lock(m_lock);
	// An empty text still makes one empty line, which getTextExtents counts as one line of height.
	m_lines.assign(1, text);
	return true;
}

bool FlashEditInstance::setHtmlText(const std::wstring& text)
{
	// Every element needs an opening bracket: bounding them bounds the depth of the tree the
	// reader builds, before it builds one.
	const size_t tags = size_t(std::count(text.begin(), text.end(), L'<'));
	// Closing tags have a bracket too, so an element with a closing tag uses two of the 4096.
	if (tags > MaxHtmlTags)
	{
		log::error << L"Edit text failed; HTML text of " << int32_t(std::min<size_t>(tags, 0x7fffffff)) << L" tags, more than "
			<< int32_t(MaxHtmlTags) << Endl;
		return false;
	}

	Ref<html::Document> document = new html::Document();
	if (!document->loadFromText(text))
		return false;
	const Ref<html::Element> root = document->getDocumentElement();

	std::vector<std::wstring> lines;
	uint64_t length = 0;
	// Only element children of the root start a line; text placed directly under the root is not
	// collected. A child holding "a" and a nested element holding "b" gives the single line "ab",
	// and a child without text gives no line.
	for (Ref<html::Element> element = root ? root->getFirstElementChild() : nullptr; element; element = element->getNextElementSibling())
	{
		std::wstring line;
		if (!collectText(element, line))
		{
			log::error << L"Edit text failed; HTML elements nested deeper than " << MaxHtmlNesting << Endl;
			return false;
		}
		length += line.size();
		if (!line.empty())
			lines.push_back(std::move(line));
	}
	// Asked only once the whole text is parsed, since the new length is the sum of the collected
	// lines, not the size of the markup.
	if (!replaceHeldText(m_linesLength, length))
		return false;
	m_linesLength = length;

	ScopedLock lock(m_lock);
	// The old lines move into the local vector, which was declared before the lock and so is freed
	// after the lock is released.
	m_lines.swap(lines);
	return true;
}

void FlashEditInstance::getTextLines(std::vector<std::wstring>& outLines) const
{
	ScopedLock lock(m_lock);
	outLines = m_lines;
}

bool FlashEditInstance::getTextExtents(float& outWidth, float& outHeight) const
{
	const FlashMovie* movie = checkedCast<FlashMovie>(getContext() ? getContext()->getMovie() : nullptr);
	const FlashFont* font = movie && m_edit ? movie->getFont(m_edit->getFontId()) : nullptr;
	if (!font)
		return false;

	const float fontHeight = float(m_edit->getFontHeight());
	// Advances in the finer EM square units are twenty times larger for the same width, hence a
	// factor twenty times smaller: 0.001 / 20 = 0.00005.
	const float scale = font->getCoordinateType() == FlashFont::CtEMSquare ? 0.00005f : 0.001f;
	float width = 0.0f;
	float height = 0.0f;

	ScopedLock lock(m_lock);
	for (const std::wstring& line : m_lines)
	{
		int64_t sum = 0;
		for (size_t i = 0; i < line.size(); ++i)
		{
			const uint16_t code = uint16_t(line[i]);
			int16_t advance = font->getAdvance(font->lookupIndex(code));
			if (i + 1 < line.size())
			{
				// Kerning depends on the pair, so the last character of a line has none. The
				// adjusted advance is cut back to 16 bits.
				if (const KerningRecord* kerning = font->lookupKerningRecord(code, uint16_t(line[i + 1])))
					advance = int16_t(uint16_t(advance) + uint16_t(kerning->adjustment));
			}
			sum += int64_t(advance) - 640;
		}
		// Starting from zero, the maximum also keeps a negative line sum from giving a negative
		// width.
		width = std::max(width, float(sum) * fontHeight * scale);
		height += fontHeight;
	}

	// Twips to pixels, twenty to one: two lines at font height 240 give 480 * 0.05 = 24.
	outWidth = width * 0.05f;
	outHeight = height * 0.05f;
	return true;
}

SwfRect FlashEditInstance::getBounds() const
{
	return mapBounds(getTransform(), m_edit ? m_edit->getTextBounds() : SwfRect());
}

}
