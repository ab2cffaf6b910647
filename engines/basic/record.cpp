/*
 * Wraps records and class instances as automation objects whose fields are dispatch members with
 * ids from 1. A get or put of such a member ends in Field, which converts between VARIANT and
 * Value and coerces to the declared type. A record also has a member with id 0 that hands out a
 * deep copy. A class object counts its own references, and its last release may put it in a queue
 * shared with the interpreter before it is deleted.
 */
#include "engines/basic/record.h"

#include <map>

#include "platform/oleaut/dispatch.h"

namespace basic {

namespace {

// The member handlers capture this, so a record is duplicated by building a new one through the
// constructor, as Copy does, and not by copying the C++ object.
class RecordObject final : public platform::DispatchObject {
 public:
  RecordObject(const std::vector<RecordType>& records, int index) : records_(records), index_(index) {
    const RecordType& r = records_[static_cast<size_t>(index_)];
    for (const RecordField& f : r.fields) {
      if (f.record >= 0) {
        // A nested record: its own value, held here.
        IDispatch* nested = NewRecord(records_, f.record);
        // Value::Obj takes a reference of its own, so the one from NewRecord is given back below.
        // The recursion ends only when no type contains itself, directly or through another.
        values_.push_back(Value::Obj(nested));
        nested->Release();
      } else {
        values_.push_back(DefaultOf(f.type, f.length));
      }
    }
    std::vector<platform::DispatchMember> members;
    members.push_back({"", 0, platform::MemberKind::ReadOnly, {}, 0,
                       [this](platform::DispatchCall&, VARIANT* result) {
                         IDispatch* copy = Copy();
                         result->vt = VT_DISPATCH;
                         result->pdispVal = copy;
                       }});
    for (size_t i = 0; i < r.fields.size(); ++i) {
      members.push_back({r.fields[i].name, static_cast<DISPID>(i + 1), platform::MemberKind::Property, {}, 0,
                         [this, i](platform::DispatchCall& call, VARIANT* result) { Field(i, call, result); }});
    }
    Members(std::move(members));
  }

 private:
  void Field(size_t i, platform::DispatchCall& call, VARIANT* result) {
    const RecordField& f = records_[static_cast<size_t>(index_)].fields[i];
    if (!call.value) {
      ToVariant(values_[i], *result);
      return;
    }
    Value v = FromVariant(*call.value);
    if (f.record >= 0) {
      // A whole nested record is copied in.
      if (v.t != T::Object || v.o == nullptr) throw platform::DispatchError{DISP_E_TYPEMISMATCH, 0xFFFF, {}, 0};
      values_[i] = v;
      return;
    }
    try {
      // A failing Coerce throws before the assignment, so the field keeps its old value. The error
      // number is lost on the way out: 70000 into an Integer field raises 6 here and leaves as a
      // type mismatch.
      values_[i] = f.type == T::Variant ? v : Coerce(v, f.type);
      if (f.length > 0) values_[i] = FixedLength(values_[i], f.length);
    } catch (const BasicError&) {
      throw platform::DispatchError{DISP_E_TYPEMISMATCH, 0xFFFF, {}, 0};
    }
  }

  // A new record with copies of the fields (nested records copied too).
 public:
  RecordObject* Copy() const {
    auto* copy = new RecordObject(records_, index_);
    for (size_t i = 0; i < values_.size(); ++i) {
      const Value& v = values_[i];
      // Only a field declared as a user-defined type is copied deeply; an object in a Variant or
      // Object field stays the same object in both records.
      if (records_[static_cast<size_t>(index_)].fields[i].record >= 0 && v.t == T::Object && v.o != nullptr) {
        if (auto* nested = dynamic_cast<RecordObject*>(v.o)) {
          IDispatch* inner = nested->Copy();
          copy->values_[i] = Value::Obj(inner);
          inner->Release();
          continue;
        }
      }
      copy->values_[i] = v;
    }
    return copy;
  }
  std::vector<Value>& Values() { return values_; }
  const RecordType& Type() const { return records_[static_cast<size_t>(index_)]; }

 private:
  // An own copy of the table, so the record does not depend on the vector it was made from.
  std::vector<RecordType> records_;
  int index_;
  std::vector<Value> values_;
};

}  // namespace

class ClassObject final : public platform::DispatchObject {
 public:
  ClassObject(uint64_t owner, int cls, const ClassType& type, std::weak_ptr<TerminateQueue> queue)
      : owner_(owner), cls_(cls), name_(type.name), queue_(std::move(queue)), terminate_(type.terminate >= 0) {
    std::vector<platform::DispatchMember> members;
    for (size_t i = 0; i < type.fields.size(); ++i) {
      const ClassField& f = type.fields[i];
      types_.push_back(f.type);
      lengths_.push_back(f.length);
      values_.push_back(DefaultOf(f.type, f.length));
      members.push_back({f.name, static_cast<DISPID>(i + 1), platform::MemberKind::Property, {}, 0,
                         [this, i](platform::DispatchCall& call, VARIANT* result) { Field(i, call, result); }});
    }
    Members(std::move(members));
  }

  ULONG AddRef() override { return ++refs_; }
  // The last release of an object whose Class_Terminate has yet to run puts
  // it in the interpreter's queue instead (the queue holds that reference).
  ULONG Release() override {
    // The flag goes down first, so this branch is taken once. The count stays at 1 for the queue's
    // reference, and the queue's later release falls through to the delete.
    if (refs_ == 1 && terminate_) {
      terminate_ = false;
      if (auto queue = queue_.lock()) {
        queue->push_back(this);
        return 0;
      }
    }
    const ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }

  uint64_t owner_;
  int cls_;
  std::string name_;
  std::map<int32_t, Value> statics_;  // by global slot; stable addresses

 private:
  void Field(size_t i, platform::DispatchCall& call, VARIANT* result) {
    if (!call.value) {
      ToVariant(values_[i], *result);
      return;
    }
    try {
      Value v = FromVariant(*call.value);
      values_[i] = types_[i] == T::Variant ? v : Coerce(v, types_[i]);
      if (lengths_[i] > 0) values_[i] = FixedLength(values_[i], lengths_[i]);
    } catch (const BasicError&) {
      throw platform::DispatchError{DISP_E_TYPEMISMATCH, 0xFFFF, {}, 0};
    }
  }

  std::vector<T> types_;
  std::vector<int32_t> lengths_;  // n of a String * n field, else 0
  std::vector<Value> values_;
  std::weak_ptr<TerminateQueue> queue_;
  bool terminate_;
  ULONG refs_ = 1;
};

IDispatch* NewClassObject(uint64_t owner, int cls, const ClassType& type, std::weak_ptr<TerminateQueue> queue) {
  return new ClassObject(owner, cls, type, std::move(queue));
}

ClassObject* AsClassObject(IDispatch* object, uint64_t owner) {
  auto* c = dynamic_cast<ClassObject*>(object);
  // The class index and the static slots are numbers of one program, so an object of another
  // interpreter is refused although it is a ClassObject.
  return c != nullptr && c->owner_ == owner ? c : nullptr;
}

std::string ClassNameOf(IDispatch* object) {
  auto* c = dynamic_cast<ClassObject*>(object);
  return c != nullptr ? c->name_ : std::string();
}

int ClassOf(const ClassObject& object) { return object.cls_; }

Value& ObjectStatic(ClassObject& object, int32_t slot, bool* made) {
  // Map nodes do not move, so the returned reference stays good while other slots are added.
  auto [it, inserted] = object.statics_.try_emplace(slot);
  *made = inserted;
  return it->second;
}

IDispatch* NewRecord(const std::vector<RecordType>& records, int index) { return new RecordObject(records, index); }

IDispatch* CopyRecord(IDispatch* record) {
  auto* r = dynamic_cast<RecordObject*>(record);
  return r != nullptr ? r->Copy() : nullptr;
}

// Both results point into the record and last only as long as the caller keeps a reference to it.
std::vector<Value>* RecordValues(IDispatch* record, const RecordType** type) {
  auto* r = dynamic_cast<RecordObject*>(record);
  if (r == nullptr) return nullptr;
  if (type != nullptr) *type = &r->Type();
  return &r->Values();
}

}  // namespace basic
