// The constructor rules of the expression pass.

#include <string>

#include "gl/glsl/basic_type_rules.h"
#include "gl/glsl/expression_resolver.h"
#include "gl/glsl/operator.h"
#include "gl/glsl/tree_utils.h"

namespace Qel::GL::SL {

using BasicTypeRules::element_type;

namespace {

// Gives null for any type that is not a basic type, so every caller checks the result before
// reading kind or size.
BasicTypeDeclaration *basic(TypeDeclaration *type) {
  return dynamic_cast<BasicTypeDeclaration *>(type);
}

// Components an argument contributes; 0 for a type that has none to count.
std::uint32_t component_count(TypeDeclaration *type) {
  BasicTypeDeclaration *basic_type = basic(type);
  if (!basic_type)
    return 0;
  switch (basic_type->kind) {
  case BasicTypeDeclaration::BOOL:
  case BasicTypeDeclaration::INT:
  case BasicTypeDeclaration::FLOAT:
    return 1;
  case BasicTypeDeclaration::VECTOR:
    return basic_type->size;
  case BasicTypeDeclaration::MATRIX:
    // A matrix size keeps the column count in its low 16 bits and the row count in its high 16
    // bits; 3 columns of 2 rows give 3 * 2 = 6 components.
    return (basic_type->size & 0xFFFF) * (basic_type->size >> 16);
  default:
    return 0;
  }
}

bool is_matrix(const Expression &expression) {
  BasicTypeDeclaration *type = basic(expression.type);
  return type && type->kind == BasicTypeDeclaration::MATRIX;
}

bool is_vector(const Expression &expression) {
  BasicTypeDeclaration *type = basic(expression.type);
  return type && type->kind == BasicTypeDeclaration::VECTOR;
}

}  // namespace

// The call stays untyped if it has no arguments, if its name is not one of the stage's types, or
// if its arguments fit none of the rules below.
void ExpressionResolver::visit_constructor(FunctionCall &call) {
  auto found = stage->types.find(call.name);
  if (call.arguments.empty() || found == stage->types.end())
    return;
  TypeDeclaration *type = found->second;

  // One argument already of the target type is a plain copy and needs no conversion.
  if (call.arguments.size() == 1 && call.arguments[0]->type == type) {
    resolve(call, type, false);
    return;
  }

  // A struct takes exactly one argument per member, in member order, each of exactly the member's
  // type; no conversion is inserted, and a body statement that is not a variable declaration
  // rejects the call.
  if (auto strct = dynamic_cast<StructDeclaration *>(type)) {
    if (call.arguments.size() != strct->members.body.size())
      return;
    auto argument = call.arguments.begin();
    for (RefPtr<Statement> &statement : strct->members.body) {
      auto member = dynamic_cast<VariableDeclaration *>(statement.get());
      if (!member || (*argument)->type != member->type_declaration)
        return;
      ++argument;
    }
    resolve(call, type, false);
    return;
  }

  // Types other than structs and basic types are typed without checking their arguments.
  BasicTypeDeclaration *basic_type = basic(type);
  if (!basic_type) {
    resolve(call, type, false);
    return;
  }
  if (!element_type(basic_type))
    return;
  // Sums the components of all arguments; a vec2 and a float give 3. An argument that contributes
  // none, such as a struct, leaves the call untyped.
  std::uint32_t components = 0;
  for (const RefPtr<Expression> &argument : call.arguments) {
    std::uint32_t count = component_count(argument->type);
    if (!count)
      return;
    components += count;
  }

  switch (basic_type->kind) {
  case BasicTypeDeclaration::BOOL:
  case BasicTypeDeclaration::INT:
  case BasicTypeDeclaration::FLOAT:
    construct_scalar(call, *basic_type, components);
    break;
  case BasicTypeDeclaration::VECTOR:
    construct_vector(call, *basic_type, components);
    break;
  case BasicTypeDeclaration::MATRIX:
    construct_matrix(call, *basic_type, components);
    break;
  default:
    break;
  }
}

// The constructor itself converts; a longer argument gives its first component.
void ExpressionResolver::construct_scalar(FunctionCall &call, BasicTypeDeclaration &type, std::uint32_t components) {
  // Takes a single non-matrix argument; a 3-component vector is cut to its first component before
  // the scalar constructor converts it.
  if (call.arguments.size() != 1 || is_matrix(*call.arguments[0]))
    return;
  if (components > 1)
    truncate_vector(call.arguments[0], 1);
  resolve(call, &type, false);
}

void ExpressionResolver::construct_vector(FunctionCall &call, BasicTypeDeclaration &type, std::uint32_t components) {
  // No matrix argument is accepted for a vector.
  for (const RefPtr<Expression> &argument : call.arguments)
    if (is_matrix(*argument))
      return;
  BasicTypeDeclaration &element = *element_type(&type);

  if (call.arguments.size() == 1) {
    RefPtr<Expression> &argument = call.arguments[0];
    // A single scalar fills every component, so it only needs conversion to the element type.
    if (components == 1) {
      if (element_type(basic(argument->type)) != &element)
        convert_to(argument, element);
    } else if (components < type.size) {
      return;
    } else if (components > type.size) {
      truncate_vector(argument, type.size);
    }
    resolve(call, &type, false);
    return;
  }

  // With several arguments the components must add up exactly, such as a float and a 2-component
  // vector for a 3-component vector.
  if (components != type.size)
    return;
  for (RefPtr<Expression> &argument : call.arguments) {
    BasicTypeDeclaration *argument_type = basic(argument->type);
    if (element_type(argument_type) == &element)
      continue;
    // Scalars become the element type and vectors become a vector of the same length with that
    // element type; when find_type finds no such vector, the argument stays as it is.
    if (argument_type->kind != BasicTypeDeclaration::VECTOR)
      convert_to(argument, element);
    else if (BasicTypeDeclaration *target = find_type(element, BasicTypeDeclaration::VECTOR, argument_type->size))
      convert_to(argument, *target);
  }
  resolve(call, &type, false);
}

void ExpressionResolver::construct_matrix(FunctionCall &call, BasicTypeDeclaration &type, std::uint32_t components) {
  std::uint32_t column_count = type.size & 0xFFFF;
  std::uint32_t row_count = type.size >> 16;

  if (call.arguments.size() == 1) {
    RefPtr<Expression> &argument = call.arguments[0];
    BasicTypeDeclaration &argument_type = *basic(argument->type);
    // A single scalar is converted to the element type, and the call is typed with no further
    // rewriting.
    if (components == 1) {
      BasicTypeDeclaration &element = *element_type(&type);
      if (element_type(&argument_type) != &element)
        convert_to(argument, element);
      resolve(call, &type, false);
    } else if (argument_type.kind == BasicTypeDeclaration::MATRIX &&
               (argument_type.size & 0xFFFF) >= column_count && argument_type.size >> 16 >= row_count) {
      // Only a matrix at least as large in both dimensions is accepted, and it is cut down; any
      // other single argument leaves the call untyped.
      construct_from_matrix(call, type, argument_type);
    }
    return;
  }

  // Several arguments must supply exactly columns times rows components, and none of them may be a
  // matrix.
  if (components != column_count * row_count)
    return;
  for (const RefPtr<Expression> &argument : call.arguments)
    if (is_matrix(*argument))
      return;
  construct_from_columns(call, type);
}

// The columns read a copy of the argument, so the argument is evaluated once.
void ExpressionResolver::construct_from_matrix(FunctionCall &call, BasicTypeDeclaration &type,
                                               BasicTypeDeclaration &source) {
  std::uint32_t column_count = type.size & 0xFFFF;
  std::uint32_t row_count = type.size >> 16;

  // The temporary takes the argument as its initialiser and goes in front of insert_point, so it
  // is evaluated before the statement that holds the call.
  RefPtr<VariableDeclaration> temporary(new VariableDeclaration);
  temporary->name = get_temporary_name();
  temporary->type = source.name;
  // The resolve step does not run the type pass again after this one, so the link is
  // made here, as the type pass would make it.
  temporary->type_declaration = &source;
  temporary->init_expression = call.arguments[0];
  insert_block->body.insert(insert_point, temporary);

  const Operator &subscript = Operator::get_operator("[", Operator::BINARY);
  std::vector<RefPtr<Expression>> columns;
  for (std::uint32_t i = 0; i < column_count; ++i) {
    RefPtr<VariableReference> reference(new VariableReference);
    reference->name = temporary->name;
    RefPtr<Literal> index(new Literal);
    index->token = std::to_string(i);
    index->value = static_cast<std::int32_t>(i);
    RefPtr<BinaryExpression> column(new BinaryExpression);
    column->oper = &subscript;
    column->left = reference;
    column->right = index;
    // Each subscript yields a column of the source, whose type is its base_type; with more source
    // rows than target rows the column is cut, so 4 rows become 3.
    column->type = source.base_type;
    RefPtr<Expression> slot = column;
    if (source.size >> 16 > row_count)
      truncate_vector(slot, row_count);
    columns.push_back(slot);
  }
  // One subscript per target column replaces the argument, and any extra source columns are
  // dropped; only any_resolved records the change, and the call itself gets no type here.
  call.arguments = std::move(columns);
  any_resolved = true;
}

void ExpressionResolver::construct_from_columns(FunctionCall &call, BasicTypeDeclaration &type) {
  std::uint32_t row_count = type.size >> 16;
  // A matrix's base_type is its column vector, which each built column constructor uses.
  auto column_type = basic(type.base_type);
  if (!column_type)
    return;

  // Where each column ends, checked before anything is rewritten: an argument that
  // crosses a column boundary leaves the call as it is.
  std::vector<bool> ends_column;
  std::uint32_t collected = 0;
  bool all_columns = true;
  for (const RefPtr<Expression> &argument : call.arguments) {
    std::uint32_t count = component_count(argument->type);
    // A vector that starts a column and has exactly row_count components is a whole column on its
    // own.
    if (!collected && is_vector(*argument) && count == row_count) {
      ends_column.push_back(true);
      continue;
    }
    all_columns = false;
    collected += count;
    if (collected > row_count)
      return;
    ends_column.push_back(collected == row_count);
    if (collected == row_count)
      collected = 0;
  }
  // When every argument is already a full column, nothing is rewritten.
  if (all_columns) {
    resolve(call, &type, false);
    return;
  }

  std::vector<RefPtr<Expression>> columns;
  std::vector<RefPtr<Expression>> components;
  // Groups arguments into columns: with 2 rows, (float, float, vec2) becomes one column
  // constructor of the two floats, followed by the vec2 unchanged.
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    components.push_back(call.arguments[i]);
    if (!ends_column[i])
      continue;
    if (components.size() == 1 && is_vector(*components[0]) &&
        component_count(components[0]->type) == row_count) {
      columns.push_back(components[0]);
    } else {
      RefPtr<FunctionCall> column(new FunctionCall);
      column->name = column_type->name;
      column->constructor = true;
      column->arguments = std::move(components);
      column->type = column_type;
      // Each new column goes through visit_constructor, so its scalars and vectors are converted
      // to the column's element type.
      visit_constructor(*column);
      columns.push_back(column);
    }
    components.clear();
  }
  call.arguments = std::move(columns);
  any_resolved = true;
}

// Unused by any variable the blocks know and by the temporaries of this run, whose
// declarations the next variable pass enters.
std::string ExpressionResolver::get_temporary_name() {
  std::string base = "_temp";
  // Tries "_temp", then "_temp_1", "_temp_2" and so on, while the name has already been given out
  // in this run.
  std::string name = get_unused_variable_name(*insert_block, base);
  for (unsigned suffix = 1; temporary_names.count(name); ++suffix)
    name = get_unused_variable_name(*insert_block, base + "_" + std::to_string(suffix));
  temporary_names.insert(name);
  return name;
}

}  // namespace Qel::GL::SL
