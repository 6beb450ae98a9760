/*
 * Defines two plain value records, each with a member table that ties its fields to JSON keys, and
 * the status enumerations they use. ServerEvent carries a whole Task or GtdProject in its upsert
 * events, while the matching remove events carry just an id. A task names its project by id alone,
 * and nothing here checks that such a project exists.
 */
#pragma once
// The calendar records that server events carry: tasks of a getting-things-done workflow and the
// projects that group them. The program only passes them on to the web interface.

#include "qz/protocol/datetime.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/uuid.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qz::protocol::calendar {

enum class TaskStatus { inbox, next, waiting, someday, done };
// The macro gets no enumerators, so names pair with them by position: "waiting" is third, as is
// TaskStatus::waiting. Insert or move both together.
QZ_JSON_ENUM(TaskStatus, "inbox", "next", "waiting", "someday", "done");

enum class ProjectStatus { active, someday, done };
QZ_JSON_ENUM(ProjectStatus, "active", "someday", "done");

struct Task {
    Uuid id;
    std::string title;
    std::optional<std::string> notes;
    // The default serves tasks built in code; JSON must give a status, as the table marks it
    // required.
    TaskStatus status = TaskStatus::inbox;
    std::optional<Uuid> project_id;
    std::vector<std::string> contexts; // required: an absent list is refused, not taken as empty
    std::optional<Date> due_date;
    std::optional<std::string> waiting_for;
    std::optional<Uuid> message_id;
    std::optional<Uuid> channel_id;
    // Not tied to status: a done task without this time is still a valid record.
    std::optional<DateTime> completed_at;
    DateTime created_at;
    DateTime updated_at;

    // Compares every member, so copies differing only in updated_at are unequal.
    bool operator==(const Task&) const = default;
};
QZ_JSON_RECORD(Task, "Task",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(title, "title", required),
               QZ_FIELD(notes, "notes", optional),
               QZ_FIELD(status, "status", required),
               QZ_FIELD(project_id, "project_id", optional),
               QZ_FIELD(contexts, "contexts", required),
               QZ_FIELD(due_date, "due_date", optional),
               QZ_FIELD(waiting_for, "waiting_for", optional),
               QZ_FIELD(message_id, "message_id", optional),
               QZ_FIELD(channel_id, "channel_id", optional),
               QZ_FIELD(completed_at, "completed_at", optional),
               QZ_FIELD(created_at, "created_at", required),
               QZ_FIELD(updated_at, "updated_at", required));

struct GtdProject {
    Uuid id;
    std::string name;
    std::optional<std::string> notes;
    ProjectStatus status = ProjectStatus::active;
    DateTime created_at;
    DateTime updated_at;

    bool operator==(const GtdProject&) const = default;
};
// A new member needs its own row here besides its declaration.
QZ_JSON_RECORD(GtdProject, "GtdProject",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(name, "name", required),
               QZ_FIELD(notes, "notes", optional),
               QZ_FIELD(status, "status", required),
               QZ_FIELD(created_at, "created_at", required),
               QZ_FIELD(updated_at, "updated_at", required));

} // namespace qz::protocol::calendar
