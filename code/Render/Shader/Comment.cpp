/*
 * Defines a node without pins by passing two null tables.
 */
#include "Render/Shader/Comment.h"

namespace korvane::render
{
namespace
{

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Comment", 0, Comment, ImmutableNode)

Comment::Comment()
:	ImmutableNode(nullptr, nullptr)
{
}

}
