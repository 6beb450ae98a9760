#pragma once
// Request bodies for signing in and for administering users, roles and bots, the secret text
// they carry, and attaching any request record as a JSON body.
//
// Records read from a command argument take a JSON object (keys matched exactly, unknown ones
// ignored) or a JSON array of their fields in declaration order; the *_default_none and
// defaulted fields are the ones an array may leave off its end.

#include "qz/protocol/datetime.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::protocol::api {

// Text whose content never shows in a reading error (passwords, one-time codes): a value of the
// wrong kind is named by its kind alone. Written as a JSON string.
struct SecretText {
    std::string value;

    bool operator==(const SecretText&) const = default;
};
json::Status qz_json_read(json::Reader& r, SecretText& out);
json::Status qz_json_read(const json::Value& v, json::Origin o, SecretText& out);
void qz_json_write(std::string& out, const SecretText& v);

inline constexpr std::string_view kJsonContentType = "application/json";

// A record written as a request body, with the content type the request builder sets unless
// the request already names one.
struct JsonBody {
    std::string bytes;
    std::string_view content_type = kJsonContentType;
};

template <class T> JsonBody json_body(const T& record) {
    JsonBody body;
    json::write(body.bytes, record);
    return body;
}

// POST /auth/login. Written only.
struct LoginRequest {
    std::string login;
    SecretText password;
    std::optional<std::string> client; // "desktop" from the sign-in command
    std::optional<SecretText> otp;
    std::optional<std::string> email_code;
    std::optional<SecretText> new_password;

    bool operator==(const LoginRequest&) const = default;
};
QZ_JSON_RECORD(LoginRequest, "LoginRequest",
               QZ_FIELD(login, "login", required),
               QZ_FIELD(password, "password", required),
               QZ_FIELD(client, "client", optional),
               QZ_FIELD(otp, "otp", optional),
               QZ_FIELD(email_code, "email_code", optional),
               QZ_FIELD(new_password, "new_password", optional));

// POST /users; command argument "req". The profile fields come first, on the wire too.
struct CreateUserRequest {
    std::optional<std::string> job_grade;
    std::optional<std::string> phone;
    std::optional<std::string> mobile;
    std::optional<Date> hire_date;
    std::string email;
    std::string username;
    std::string display_name;
    SecretText password;
    std::optional<bool> temporary_password;
    std::optional<std::vector<Uuid>> role_ids;

    bool operator==(const CreateUserRequest&) const = default;
};
QZ_JSON_RECORD(CreateUserRequest, "CreateUserRequest",
               QZ_FIELD(job_grade, "job_grade", optional),
               QZ_FIELD(phone, "phone", optional),
               QZ_FIELD(mobile, "mobile", optional),
               QZ_FIELD(hire_date, "hire_date", optional_default_none),
               QZ_FIELD(email, "email", required),
               QZ_FIELD(username, "username", required),
               QZ_FIELD(display_name, "display_name", required),
               QZ_FIELD(password, "password", required),
               QZ_FIELD(temporary_password, "temporary_password", optional),
               QZ_FIELD(role_ids, "role_ids", optional_default_none));

// PATCH /users/{id}; command arguments "userId" and "req". Unset fields are written as null.
struct UpdateUserRequest {
    std::optional<std::string> job_grade;
    std::optional<std::string> display_name;
    std::optional<std::string> avatar_url;
    std::optional<SecretText> password;
    std::optional<bool> is_disabled;
    std::optional<std::string> title;
    std::optional<std::string> phone;
    std::optional<std::string> mobile;

    bool operator==(const UpdateUserRequest&) const = default;
};
QZ_JSON_RECORD(UpdateUserRequest, "UpdateUserRequest",
               QZ_FIELD(job_grade, "job_grade", optional),
               QZ_FIELD(display_name, "display_name", optional),
               QZ_FIELD(avatar_url, "avatar_url", optional),
               QZ_FIELD(password, "password", optional),
               QZ_FIELD(is_disabled, "is_disabled", optional),
               QZ_FIELD(title, "title", optional_default_none),
               QZ_FIELD(phone, "phone", optional_default_none),
               QZ_FIELD(mobile, "mobile", optional));

// PUT /users/{id}/roles, from the command argument "roleIds". Written only.
struct SetUserRolesRequest {
    std::vector<Uuid> role_ids;

    bool operator==(const SetUserRolesRequest&) const = default;
};
QZ_JSON_RECORD(SetUserRolesRequest, "SetUserRolesRequest",
               QZ_FIELD(role_ids, "role_ids", required));

// POST /bots; command argument "req".
struct CreateBotRequest {
    std::string username;
    std::string display_name;

    bool operator==(const CreateBotRequest&) const = default;
};
QZ_JSON_RECORD(CreateBotRequest, "CreateBotRequest",
               QZ_FIELD(username, "username", required),
               QZ_FIELD(display_name, "display_name", required));

// POST /roles; command argument "req".
struct CreateRoleRequest {
    std::string name;
    std::optional<std::int32_t> color;
    std::uint64_t permissions = 0; // permission bit set

    bool operator==(const CreateRoleRequest&) const = default;
};
QZ_JSON_RECORD(CreateRoleRequest, "CreateRoleRequest",
               QZ_FIELD(name, "name", required),
               QZ_FIELD(color, "color", optional),
               QZ_FIELD(permissions, "permissions", required));

// PATCH /roles/{id}; command arguments "roleId" and "req". Unset fields are written as null.
struct UpdateRoleRequest {
    std::optional<std::string> name;
    std::optional<std::int32_t> color;
    std::optional<std::int32_t> position;
    std::optional<std::uint64_t> permissions;

    bool operator==(const UpdateRoleRequest&) const = default;
};
QZ_JSON_RECORD(UpdateRoleRequest, "UpdateRoleRequest",
               QZ_FIELD(name, "name", optional),
               QZ_FIELD(color, "color", optional),
               QZ_FIELD(position, "position", optional),
               QZ_FIELD(permissions, "permissions", optional));

} // namespace qz::protocol::api
