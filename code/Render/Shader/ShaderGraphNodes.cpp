/*
 * Names each shader graph node type once, so that the linker keeps the code that registers it. A
 * linker takes an object file from a static library only when something refers to a symbol in it,
 * and a type known just by its stored name has no such reference. ShaderGraph.cpp calls the
 * function while its statics are initialized, which ties all these types to any program that reads
 * graphs. To add a node type, add its include and its call.
 */
#include "Render/Shader/ShaderGraphNodes.h"

#include "Core/Rtti/TypeInfo.h"
#include "Render/Shader/Abs.h"
#include "Render/Shader/Add.h"
#include "Render/Shader/ArcusCos.h"
#include "Render/Shader/ArcusTan.h"
#include "Render/Shader/Branch.h"
#include "Render/Shader/Clamp.h"
#include "Render/Shader/Color.h"
#include "Render/Shader/Comment.h"
#include "Render/Shader/Conditional.h"
#include "Render/Shader/Cos.h"
#include "Render/Shader/Cross.h"
#include "Render/Shader/Derivative.h"
#include "Render/Shader/Discard.h"
#include "Render/Shader/Div.h"
#include "Render/Shader/Dot.h"
#include "Render/Shader/Exp.h"
#include "Render/Shader/Fraction.h"
#include "Render/Shader/FragmentPosition.h"
#include "Render/Shader/IndexedUniform.h"
#include "Render/Shader/InputPort.h"
#include "Render/Shader/Interpolator.h"
#include "Render/Shader/Iterate.h"
#include "Render/Shader/Length.h"
#include "Render/Shader/Lerp.h"
#include "Render/Shader/Log.h"
#include "Render/Shader/Matrix.h"
#include "Render/Shader/Max.h"
#include "Render/Shader/Min.h"
#include "Render/Shader/MixIn.h"
#include "Render/Shader/MixOut.h"
#include "Render/Shader/Mul.h"
#include "Render/Shader/MulAdd.h"
#include "Render/Shader/Neg.h"
#include "Render/Shader/Normalize.h"
#include "Render/Shader/OutputPort.h"
#include "Render/Shader/PixelOutput.h"
#include "Render/Shader/Platform.h"
#include "Render/Shader/Polynomial.h"
#include "Render/Shader/Pow.h"
#include "Render/Shader/Reflect.h"
#include "Render/Shader/Sampler.h"
#include "Render/Shader/Scalar.h"
#include "Render/Shader/Sign.h"
#include "Render/Shader/Sin.h"
#include "Render/Shader/Sqrt.h"
#include "Render/Shader/Sub.h"
#include "Render/Shader/Sum.h"
#include "Render/Shader/Switch.h"
#include "Render/Shader/Swizzle.h"
#include "Render/Shader/Tan.h"
#include "Render/Shader/TargetSize.h"
#include "Render/Shader/Texture.h"
#include "Render/Shader/Transform.h"
#include "Render/Shader/Transpose.h"
#include "Render/Shader/Type.h"
#include "Render/Shader/Uniform.h"
#include "Render/Shader/Vector.h"
#include "Render/Shader/VertexInput.h"
#include "Render/Shader/VertexOutput.h"

namespace korvane::render
{

// Runs during static initialization, where the order between source files is not fixed, so nothing
// added here should depend on another file's statics being ready. If a type is left out and
// nothing else refers to it, a graph that stores its name cannot create the node. The damage then
// goes beyond that node, because an unreadable item ends its array: with the fourth of ten nodes
// unknown, only the first three remain.
void linkShaderGraphNodes()
{
	forceLinkType(Abs::getClassTypeInfo());
	forceLinkType(Add::getClassTypeInfo());
	forceLinkType(ArcusCos::getClassTypeInfo());
	forceLinkType(ArcusTan::getClassTypeInfo());
	forceLinkType(Branch::getClassTypeInfo());
	forceLinkType(Clamp::getClassTypeInfo());
	forceLinkType(Color::getClassTypeInfo());
	// A node type of its own, not the comment string that each node stores.
	forceLinkType(Comment::getClassTypeInfo());
	forceLinkType(Conditional::getClassTypeInfo());
	forceLinkType(Cos::getClassTypeInfo());
	forceLinkType(Cross::getClassTypeInfo());
	forceLinkType(Derivative::getClassTypeInfo());
	forceLinkType(Discard::getClassTypeInfo());
	forceLinkType(Div::getClassTypeInfo());
	forceLinkType(Dot::getClassTypeInfo());
	forceLinkType(Exp::getClassTypeInfo());
	forceLinkType(Fraction::getClassTypeInfo());
	forceLinkType(FragmentPosition::getClassTypeInfo());
	forceLinkType(IndexedUniform::getClassTypeInfo());
	forceLinkType(InputPort::getClassTypeInfo());
	forceLinkType(Interpolator::getClassTypeInfo());
	forceLinkType(Iterate::getClassTypeInfo());
	forceLinkType(Length::getClassTypeInfo());
	forceLinkType(Lerp::getClassTypeInfo());
	forceLinkType(Log::getClassTypeInfo());
	forceLinkType(Matrix::getClassTypeInfo());
	forceLinkType(Max::getClassTypeInfo());
	forceLinkType(Min::getClassTypeInfo());
	forceLinkType(MixIn::getClassTypeInfo());
	// Types whose source file holds little more than pin tables and a registration, such as this
	// one, are the likeliest to have no other reference.
	forceLinkType(MixOut::getClassTypeInfo());
	forceLinkType(Mul::getClassTypeInfo());
	forceLinkType(MulAdd::getClassTypeInfo());
	forceLinkType(Neg::getClassTypeInfo());
	forceLinkType(Normalize::getClassTypeInfo());
	forceLinkType(OutputPort::getClassTypeInfo());
	// Node is not in the list: it has no factory, and the types derived from it already pull it
	// in.
	forceLinkType(PixelOutput::getClassTypeInfo());
	forceLinkType(Platform::getClassTypeInfo());
	forceLinkType(Polynomial::getClassTypeInfo());
	forceLinkType(Pow::getClassTypeInfo());
	forceLinkType(Reflect::getClassTypeInfo());
	forceLinkType(Sampler::getClassTypeInfo());
	forceLinkType(Scalar::getClassTypeInfo());
	forceLinkType(Sign::getClassTypeInfo());
	forceLinkType(Sin::getClassTypeInfo());
	forceLinkType(Sqrt::getClassTypeInfo());
	forceLinkType(Sub::getClassTypeInfo());
	forceLinkType(Sum::getClassTypeInfo());
	forceLinkType(Switch::getClassTypeInfo());
	forceLinkType(Swizzle::getClassTypeInfo());
	forceLinkType(Tan::getClassTypeInfo());
	forceLinkType(TargetSize::getClassTypeInfo());
	forceLinkType(Texture::getClassTypeInfo());
	forceLinkType(Transform::getClassTypeInfo());
	forceLinkType(Transpose::getClassTypeInfo());
	// The node class of this namespace, not the TypeInfo record passed to the call.
	forceLinkType(Type::getClassTypeInfo());
	forceLinkType(Uniform::getClassTypeInfo());
	forceLinkType(Vector::getClassTypeInfo());
	forceLinkType(VertexInput::getClassTypeInfo());
	// Includes and calls are in the same alphabetical order, 59 of each, which makes a forgotten
	// entry easy to spot.
	forceLinkType(VertexOutput::getClassTypeInfo());
}

}
