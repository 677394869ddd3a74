import { DeleteAccountCard } from "./DeleteAccountCard";
import { PasswordCard } from "./PasswordCard";

export function SecurityView() {
  return (
    <>
      <div className="view-toolbar fade-in-up">
        <h2>Güvenlik</h2>
      </div>
      <PasswordCard />
      <DeleteAccountCard />
    </>
  );
}
