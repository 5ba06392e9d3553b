#pragma once

#include <map>
#include <memory>

namespace korvane
{
class TypeInfo;
}

namespace korvane::render
{

class HlslContext;
class Node;

//! The emit function of every node type the generator can turn into HLSL.
class HlslEmitter
{
public:
	class EmitFunction
	{
	public:
		virtual ~EmitFunction() = default;

		virtual bool emit(HlslContext& context, Node* node) const = 0;
	};

	HlslEmitter();

	virtual ~HlslEmitter();

	HlslEmitter(const HlslEmitter&) = delete;
	HlslEmitter& operator=(const HlslEmitter&) = delete;

	//! Runs the emit function of the node's exact type; logs and answers false without one.
	bool emit(HlslContext& context, Node* node) const;

	template <typename NodeType>
	void add(bool (*function)(HlslContext& context, NodeType* node))
	{
		m_functions[&NodeType::getClassTypeInfo()] = std::make_unique<Typed<NodeType>>(function);
	}

private:
	template <typename NodeType>
	class Typed : public EmitFunction
	{
	public:
		explicit Typed(bool (*function)(HlslContext&, NodeType*)) : m_function(function) {}

		bool emit(HlslContext& context, Node* node) const override { return m_function(context, static_cast<NodeType*>(node)); }

	private:
		bool (*m_function)(HlslContext&, NodeType*);
	};

	std::map<const TypeInfo*, std::unique_ptr<EmitFunction>> m_functions;
};

}
