/*
 * Keeps the tree's links and drives its output. write starts at depth 0 and calls the virtual
 * writeMarkup, whose overrides send their text through writeText and come back to writeChildren
 * for the nodes below.
 */
#include "Html/Node.h"

#include <utility>
#include <vector>
#include "Core/Io/IStream.h"
#include "Html/Utf16Bytes.h"

namespace korvane::html
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.html.Node", Node, Object)

Node::Node() = default;

Node::~Node()
{
	// Children are let go one after the other, not through the chain of next siblings, which
	// would free a long list recursively.
	Ref<Node> child = std::move(m_firstChild);
	m_lastChild = nullptr;
	while (child)
	{
		child->m_parent = nullptr;
		child->m_previousSibling = nullptr;
		// The next sibling is moved out before child is reassigned, since that may free the node.
		// A node still held elsewhere is left without parent or siblings.
		Ref<Node> next = std::move(child->m_nextSibling);
		if (next)
			next->m_previousSibling = nullptr;
		child = std::move(next);
	}
}

std::wstring Node::getName() const
{
	return std::wstring();
}

std::wstring Node::getValue() const
{
	return std::wstring();
}

void Node::write(IStream* stream) const
{
	writeMarkup(stream, 0);
}

// Links are overwritten, not undone, so the child must not already be in a list. A null child is
// ignored.
void Node::addChild(Node* child)
{
	if (!child)
		return;
	Ref<Node> keep(child);
	child->m_parent = this;
	child->m_previousSibling = m_lastChild;
	child->m_nextSibling = nullptr;
	if (m_lastChild)
		m_lastChild->m_nextSibling = child;
	else
		m_firstChild = child;
	m_lastChild = child;
}

void Node::writeMarkup(IStream* stream, int32_t depth) const
{
	writeChildren(stream, depth);
}

void Node::writeChildren(IStream* stream, int32_t depth) const
{
	for (const Node* child = m_firstChild; child; child = child->m_nextSibling)
		child->writeMarkup(stream, depth);
}

void Node::writeText(IStream* stream, const std::wstring& text)
{
	if (text.empty())
		return;
	const std::vector<uint8_t> bytes = toUtf16Bytes(text);
	stream->write(bytes.data(), int32_t(bytes.size()));
}

}
