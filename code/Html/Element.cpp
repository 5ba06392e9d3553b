/*
 * Walks two kinds of linked list: the attributes, held by the element itself, and the child nodes,
 * held by the Node base. The value and the element lookups step along sibling links, while
 * attribute access searches from the list's head. Writing starts in Node::write and comes back
 * here for each nested element, handing the depth down for indentation.
 */
#include "Html/Comment.h"
#include "Html/Element.h"

namespace korvane::html
{
namespace
{

// Tests the given node itself first, so a caller looking for a later element must pass the next
// sibling.
Ref<Element> firstElementFrom(Ref<Node> node)
{
	for (; node; node = node->getNextSibling())
	{
		if (Element* element = checkedCast<Element>(node.ptr()))
			return element;
	}
	return nullptr;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.html.Element", Element, Node)

Element::Element(const std::wstring& name)
:	m_name(name)
{
}

std::wstring Element::getName() const
{
	return m_name;
}

std::wstring Element::getValue() const
{
	std::wstring value;
	for (Ref<Node> child = getFirstChild(); child; child = child->getNextSibling())
		value += child->getValue();
	return value;
}

Ref<Attribute> Element::getAttribute(const std::wstring& name) const
{
	for (Attribute* attribute = m_firstAttribute; attribute; attribute = attribute->m_next)
	{
		if (attribute->m_name == name)
			return attribute;
	}
	return nullptr;
}

void Element::setAttribute(const std::wstring& name, const std::wstring& value)
{
	if (Ref<Attribute> attribute = getAttribute(name))
	{
		attribute->m_value = value;
		return;
	}
	Ref<Attribute> attribute = new Attribute(name, value);
	// The new attribute takes over the old head before the head changes, or the rest of the list
	// would be lost. Setting a, then b, lists b before a.
	attribute->m_next = m_firstAttribute;
	if (m_firstAttribute)
		m_firstAttribute->m_previous = attribute;
	m_firstAttribute = attribute;
}

Ref<Element> Element::getFirstElementChild() const
{
	return firstElementFrom(getFirstChild());
}

Ref<Element> Element::getNextElementSibling() const
{
	return firstElementFrom(getNextSibling());
}

void Element::writeMarkup(IStream* stream, int32_t depth) const
{
	const int32_t ownDepth = depth + 1;
	const std::wstring indent(size_t(ownDepth - 1), L'\t');

	std::wstring head = indent + L"<" + m_name;
	for (const Attribute* attribute = m_firstAttribute; attribute; attribute = attribute->getNext())
		head += L" " + attribute->getName() + L"=\"" + attribute->getValue() + L"\"";

	Ref<Node> firstChild = getFirstChild();
	if (!firstChild)
	{
		writeText(stream, head + L"/>\n");
		return;
	}

	const bool elementFirst = checkedCast<Element>(firstChild.ptr()) != nullptr;
	writeText(stream, head + (elementFirst ? L">\n" : L">"));
	writeChildren(stream, ownDepth);
	// Content that opened with an element ends on a line of its own, and so does the end tag.
	std::wstring tail;
	if (elementFirst)
	{
		Ref<Node> lastChild = getLastChild();
		// A childless element has already ended its line with "/>\n". One with children stops
		// right after its end tag, so the line break is added here.
		const bool lineEnded = checkedCast<Comment>(lastChild.ptr()) || (checkedCast<Element>(lastChild.ptr()) && !lastChild->getFirstChild());
		tail = (lineEnded ? L"" : L"\n") + indent;
	}
	writeText(stream, tail + L"</" + m_name + L">");
}

}
